// The real binary opens the libraries a run may do without only when the
// run needs them, and says why when one cannot be opened.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/shell.h"
#include "support/work_dir.h"

namespace {

class Libraries : public ::testing::Test {
  protected:
    void SetUp() override { work.Enter("pfbk-libraries"); }
    void TearDown() override { work.Leave(); }

    static void Write(const std::string &name, const std::string &bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempWorkDir work;
};

// "Текст для печати" and box drawing, as each text is written.
const std::string Cp866Text = "\x92\xa5\xaa\xe1\xe2 \xa4\xab\xef \xaf\xa5\xe7\xa0\xe2\xa8\r\n"
                              "\xcd\xcd\xcd\xcd\xcd\xcd\r\n";
const std::string Cp1251Text = "\xd2\xe5\xea\xf1\xf2 \xe4\xeb\xff \xef\xe5\xf7\xe0\xf2\xe8 "
                               "\xe8 \xe5\xe3\xee \xf1\xf2\xf0\xee\xea\xe8\r\n";

TEST_F(Libraries, APrintIntoAFileLoadsOnlyWhatItUses) {
    // A CP1251 text whose letters read as Russian is told by them: the
    // detector of code pages is asked only where two read alike.
    for (const std::string *text : {&Cp866Text, &Cp1251Text}) {
        Write("T.TXT", *text);
        int status = -1;
        ShellOutput("LD_DEBUG=files '" PFBK_BINARY "' --print=all --printer=out.prn T.TXT "
                    "2>loaded.txt",
                    &status);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(Read("out.prn").empty());
        const std::string loaded = Read("loaded.txt");
        ASSERT_NE(loaded.find("libc.so.6"), std::string::npos) << loaded;
        for (const char *lib : {"libncursesw", "libtinfo", "libSDL2", "libcups", "libharfbuzz",
                                "libfontconfig", "libpng", "libz.so", "libuchardet"})
            EXPECT_EQ(loaded.find(lib), std::string::npos) << lib;
    }
}

// The sanitizers' shadow memory does not fit under ulimit -v: the test is
// for the plain build only.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Libraries, ALibraryThatCannotLoadSaysWhy) {
    Write("T.TXT", Cp866Text);
    // Somewhere between what the program needs and what libcups and its
    // dependencies need, the limit lets the one run and not the other.
    bool saidWhy = false;
    for (int limit = 8000; limit <= 30000 && !saidWhy; limit += 2000) {
        const std::string out =
            ShellOutput("ulimit -v " + std::to_string(limit) +
                        "; '" PFBK_BINARY "' --print=all --printer=cups:nosuch T.TXT 2>&1");
        EXPECT_EQ(out.find("нет библиотеки"), std::string::npos) << out;
        saidWhy = out.find("библиотека CUPS (libcups.so.2) не загружается: не хватает памяти") !=
                  std::string::npos;
    }
    EXPECT_TRUE(saidWhy);
}
#endif

TEST_F(Libraries, TheScreensLibraryThatCannotOpenSaysWhy) {
    Write("T.TXT", Cp866Text);
    // Short of descriptors, the terminal's library cannot be opened: that is
    // the reason given, not an unknown terminal. The limit at which the
    // program gets that far depends on what it has open by then.
    bool saidWhy = false;
    for (int limit = 4; limit <= 10 && !saidWhy; ++limit) {
        const std::string out = ShellOutput(
            "TERM=xterm timeout 5 script -qec \"sh -c 'ulimit -n " + std::to_string(limit) +
            "; exec \\\"" PFBK_BINARY "\\\" T.TXT'\" /dev/null </dev/null");
        EXPECT_EQ(out.find("не знаком"), std::string::npos) << out;
        saidWhy = out.find("pfbk: библиотека tinfo (libtinfo.so.6) не загружается: слишком "
                           "много открытых файлов") != std::string::npos;
    }
    EXPECT_TRUE(saidWhy);
}

} // namespace
