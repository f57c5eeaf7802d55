/*
 * Checks the CP866 and text helpers: padding, tab stops, case folding, rounding, splitting into
 * lines and words, and reading and writing whole files. Results are compared with literals or, for
 * rounding, with the standard library's own answer. The tests share no state, and the last one
 * works on real files in a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

#include "base/cp866.h"
#include "base/file_text.h"
#include "base/rounding.h"
#include "base/strings.h"

TEST(ToolkitStrings, PaddingAndCentringNeverCut) {
    EXPECT_EQ(CenterText("ab", 7), "  ab   ");
    EXPECT_EQ(CenterText("abcdefgh", 4), "abcdefgh");
    // The caption is 14 bytes in CP866 (10 letters, 2 spaces, 2 marks), so (71 - 14) / 2 = 28 fill
    // characters go before it and the remaining 29 after it.
    std::string caption = "\x01 Колонтитул \x01"_cp;
    std::string line = CenterWithChar(caption, '\xC4', 71);
    EXPECT_EQ(line.find(caption), 28u);
    EXPECT_EQ(line.size(), 71u);
    EXPECT_EQ(PadLeft("7", 3), "  7");
    EXPECT_EQ(PadRight("toolong", 3), "toolong");
    EXPECT_EQ(PadWithChar("", '\xDB', 4), "\xDB\xDB\xDB\xDB");
}

TEST(ToolkitStrings, TabsTrimAndNames) {
    EXPECT_EQ(ExpandTabs("\tx", 8), "        x");
    EXPECT_EQ(ExpandTabs("ab\tc", 8), "ab      c");
    EXPECT_EQ(ExpandTabs("12345678\tx", 8), "12345678        x");
    // The length is given because a plain literal would end at the NUL, and that trailing NUL is
    // what must be trimmed.
    EXPECT_EQ(TrimRight(std::string("ab \x1b-\x00", 6)), "ab \x1b-");
    EXPECT_EQ(FileNameOnly("C:\\DOCS\\BOOK.TXT"), "BOOK.TXT");
    // A dot in a directory name does not start an extension; the next line shows an extension cut
    // to three characters.
    EXPECT_EQ(FileExtension("C:\\A.B\\README"), "");
    EXPECT_EQ(FileExtension("ARCHIVE.TPSX"), "TPS");
    EXPECT_EQ(FileExtension("NOTE.H!"), "H!");
}

TEST(ToolkitStrings, CaseFoldingCoversCyrillic) {
    EXPECT_EQ(UpperCase("abc"), "ABC");
    EXPECT_EQ(UpperCase("привет ёж"_cp), "ПРИВЕТ ЁЖ"_cp);
    // CP866 keeps its small letters in two runs, 0xA0-0xAF and 0xE0-0xEF, with box drawing between
    // them, so one fixed offset cannot fold both.
    EXPECT_EQ(LowerCaseChar(UpperCaseChar('\xE0')), '\xE0'); // р
    EXPECT_EQ(UpperCaseChar('\xB0'), '\xB0');                // box drawing stays
}

TEST(ToolkitStrings, AsciiLowerCaseLeavesOtherBytes) {
    EXPECT_EQ(AsciiLowerCase("Book.PDF"), "book.pdf");
    EXPECT_EQ(AsciiLowerCase("@[`{Z"), "@[`{z"); // the neighbours of A-Z stay
    EXPECT_EQ(AsciiLowerCase("ПРИВЕТ"_cp), "ПРИВЕТ"_cp);
}

// The program's rounding is lround's, halves and the doubles next to them
// included.
TEST(ToolkitStrings, RoundToLongRoundsAsLround) {
    // Adding 0.5 and truncating would get both wrong: `below` + 0.5 rounds to 1, and `big` + 0.5
    // rounds to 2^52 + 2.
    const double below = std::nextafter(0.5, 0.0), big = 4503599627370497.0; // 2^52 + 1
    for (const double v : {0.0, -0.0, 0.5, -0.5, 1.5, 2.5, -2.5, below, -below, 0.49, 1.0 - 1e-16,
                           12345.4999999, 12345.5, -12345.5, 1e15 + 0.5, big, -big,
                           std::numeric_limits<double>::denorm_min(), 3e18})
        EXPECT_EQ(RoundToLong(v), std::lround(v)) << v;
}

// Lines and words as the streams' getline and >> gave them.
TEST(ToolkitStrings, TextLinesAndLineWords) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(TextLines(""), Lines{});
    EXPECT_EQ(TextLines("\n"), Lines{""});
    EXPECT_EQ(TextLines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(TextLines("a\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(LineWords(""), Lines{});
    EXPECT_EQ(LineWords(" \t "), Lines{});
    EXPECT_EQ(LineWords("/dev/sda1 /media/my\\040disk ext4\trw 0 0"),
              (Lines{"/dev/sda1", "/media/my\\040disk", "ext4", "rw", "0", "0"}));
}

TEST(ToolkitStrings, FileTextRoundTripsAndTellsWhyNot) {
    char dir[] = "/tmp/pfbk-file-text-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/f.txt";
    std::string text(20000, 'x'); // more than one read
    text += "\nend";
    ASSERT_TRUE(WriteFileText(path, text));
    ASSERT_TRUE(WriteFileText(path, text)); // made anew, not added to
    std::string back = "old";
    ASSERT_TRUE(ReadFileText(path, back));
    EXPECT_EQ(back, text);
    EXPECT_FALSE(ReadFileText(std::string(dir) + "/none", back));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(WriteFileText(std::string(dir) + "/no/dir", "x"));
    EXPECT_EQ(errno, ENOENT);
    // rmdir takes only an empty directory, so the file goes first.
    std::remove(path.c_str());
    rmdir(dir);
}
