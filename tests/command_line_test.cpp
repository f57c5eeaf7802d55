// The command line: options anywhere, "--" ending them, the first name the
// text, and arguments shown in messages with their control characters
// escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/shown_argument.h"
#include "shell/command_line.h"

namespace {

TEST(CommandLineTest, OptionsStandAnywhereAndDoubleDashEndsThem) {
    struct Case {
        std::vector<std::string> args;
        std::string file; // empty: none
        std::string printer, print;
        bool help;
    } cases[] = {
        {{"BOOK.TXT", "--printer=book.pdf"}, "BOOK.TXT", "book.pdf", "", false},
        {{"--print=all", "BOOK.TXT", "--printer=x.prn"}, "BOOK.TXT", "x.prn", "all", false},
        {{"A.TXT", "B.TXT", "--print=3"}, "A.TXT", "/dev/lp0", "3", false},
        {{"--", "--printer=x"}, "--printer=x", "/dev/lp0", "", false},
        {{"--printer=y", "--print=all", "--", "-", "--help"}, "-", "y", "all", false},
        {{"-", "--help"}, "-", "/dev/lp0", "", true},
        {{"--printer=a", "T.TXT", "--printer=b"}, "T.TXT", "b", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.error, "");
        EXPECT_EQ(cl.hasFile, !c.file.empty());
        EXPECT_EQ(cl.file, c.file);
        EXPECT_EQ(cl.printer, c.printer);
        EXPECT_EQ(cl.print, c.print);
        EXPECT_EQ(cl.printGiven, !c.print.empty());
        EXPECT_EQ(cl.help, c.help);
    }
    // An unknown option is an error wherever it stands, but not after "--".
    EXPECT_EQ(ParseCommandLine({"T.TXT", "--bogus"}).error, "неизвестный ключ --bogus");
    EXPECT_EQ(ParseCommandLine({"--", "--bogus"}).error, "");
    // The screen loads one text; --print takes each in turn, "-" standard input.
    EXPECT_EQ(ParseCommandLine({"A.TXT", "--", "--help"}).error,
              "лишний файл --help: без --print загружается один текст");
    const CommandLine several = ParseCommandLine({"--print=all", "A.TXT", "-", "B.TXT"});
    ASSERT_EQ(several.texts.size(), 3u);
    EXPECT_EQ(several.texts[1].Path, "/dev/stdin");
    EXPECT_EQ(several.texts[2].TypedName, "B.TXT");
    EXPECT_NE(ParseCommandLine({"-"}).texts.front().Path, "/dev/stdin");
    // The program's own files are never a printer, in any case, for the
    // interactive program as for --print, whether they exist or not.
    for (const char *own : {"--printer=PAMFLEXP.$@$", "--printer=./pamflexp.$@$",
                            "--printer=PFBK.SET", "--printer=Pfbk.Set"}) {
        EXPECT_EQ(ParseCommandLine({own}).error.rfind("--printer= указывает", 0), 0u) << own;
        EXPECT_NE(ParseCommandLine({"--print=all", "T.TXT", own}).error, "") << own;
    }
    EXPECT_EQ(ParseCommandLine({"--printer=|PFBK.SET"}).error, "");
}

TEST(CommandLineTest, ArgumentsInMessagesCannotControlTheTerminal) {
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"--print=\x1b]0;x\a", "--print=\\x1B]0;x\\x07"},
        {"a\nb\tc\x7f", "a\\x0Ab\\x09c\\x7F"},
        {"\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"}, // CSI as a C1 control in UTF-8
        {"\x9b"
         "2J",
         "\\x9B2J"}, // and as a lone byte
        {"книга.txt", "книга.txt"},
        {"\xd0", "\\xD0"}, // a sequence cut short
        {"C:\\DOCS", "C:\\DOCS"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShownArgument(c.in), c.shown) << c.shown;
    EXPECT_EQ(ParseCommandLine({"--x\x1b[2J"}).error, "неизвестный ключ --x\\x1B[2J");
}

} // namespace
