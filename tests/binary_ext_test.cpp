/*
 * Checks IsBinaryFile on path strings without creating any files: one test covers extensions that
 * must be refused, the other mostly near misses that must pass.
 */
#include <gtest/gtest.h>

#include "document/load_command.h"

namespace {

TEST(BinaryExtensions, AllFortyAreRefused) {
    for (const char *ext : {"COM", "EXE", "OBJ", "TPU", "BIN", "TPL", "TPM", "STY", "OVL", "OVR",
                            "$@$", "BAS", "WKS", "INI", "GIF", "PCX", "PIC", "TIF", "HLP", "DSK",
                            "LIB", "PCL", "H!",  "SYS", "DAT", "ARJ", "ZIP", "ICE", "ARC", "LZH",
                            "PAK", "TP",  "A01", "A02", "BMP", "WLD", "RES", "ICO", "PIF", "STM"})
        EXPECT_TRUE(IsBinaryFile(std::string("C:\\DIR\\FILE.") + ext)) << ext;
}

// T and H begin the listed TP and H!, while TPS extends TP, so a prefix match in either direction
// fails here. A.B.EXE is binary because the text after the last dot decides.
TEST(BinaryExtensions, ComparedWholeAndExactly) {
    struct Case {
        const char *name;
        bool binary;
    } cases[] = {
        {"C:\\TEXTS\\BOOK.TPS", false}, // TP is binary, TPS is not
        {"C:\\TEXTS\\BOOK.T", false},    {"C:\\TEXTS\\BOOK.H", false},
        {"C:\\TEXTS\\BOOK.exe", false}, // case matters
        {"C:\\TEXTS\\BOOK.", false},     {"C:\\TEXTS\\BOOK", false},
        {"C:\\TEXTS.EXE\\BOOK.", false}, // a dot in a directory is no extension
        {"C:\\TEXTS\\BOOK.TXT", false},  {"PAMFLEXP.$@$", true},
        {"C:\\TEXTS\\A.B.EXE", true},    {"", false},
    };
    // EXPECT_EQ lets later rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(IsBinaryFile(c.name), c.binary) << c.name;
}

} // namespace
