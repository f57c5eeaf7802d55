// The command line: options anywhere, "--" ending them, the first name the
// text, and arguments shown in messages with their control characters
// escaped.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "base/shown_argument.h"
#include "shell/command_line.h"
#include "ui/graphics/presenter_choice.h"

namespace {

// Each row of arguments goes through ParseCommandLine as a whole, and the text, printer, print and
// help values are read back. The rows pair up around "--": in "-- - --help" the last word is one
// more text and help stays false, while in "- --help" it is the option and help is true.
TEST(CommandLineTest, OptionsStandAnywhereAndDoubleDashEndsThem) {
    struct Case {
        std::vector<std::string> args;
        std::string file; // empty: none
        // An empty string here means the option was not given. printGiven is derived from print
        // below, so a row cannot describe an option that is present with an empty value.
        std::string printer, print;
        bool help;
    } cases[] = {
        {{"BOOK.TXT", "--printer=book.pdf"}, "BOOK.TXT", "book.pdf", "", false},
        {{"--print=all", "BOOK.TXT", "--printer=x.prn"}, "BOOK.TXT", "x.prn", "all", false},
        {{"A.TXT", "B.TXT", "--print=3"}, "A.TXT", "", "3", false},
        {{"--", "--printer=x"}, "--printer=x", "", "", false},
        {{"--printer=y", "--print=all", "--", "-", "--help"}, "-", "y", "all", false},
        {{"-", "--help"}, "-", "", "", true},
        {{"--printer=a", "T.TXT", "--printer=b"}, "T.TXT", "b", "", false},
    };
    // The trace label takes the first and last argument, so every row needs at least one; front()
    // on an empty vector is undefined.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.error, "");
        // This has to be an ASSERT: it leaves the test before front() could be called on an empty
        // list. It also means that rows after a failing one are not tried.
        ASSERT_EQ(cl.run.texts.empty(), c.file.empty());
        if (!c.file.empty()) {
            // Only the first text is compared. For "A.TXT B.TXT --print=3" the row expects A.TXT
            // and says nothing of B.TXT; the order of several texts is checked further down.
            EXPECT_EQ(cl.run.texts.front().TypedName, c.file);
        }
        // A repeated option keeps its last value: "--printer=a T.TXT --printer=b" must give "b".
        EXPECT_EQ(cl.run.printer, c.printer);
        EXPECT_EQ(cl.run.print, c.print);
        EXPECT_EQ(cl.run.printGiven, !c.print.empty());
        EXPECT_EQ(cl.run.help, c.help);
    }
    // An unknown option is an error wherever it stands, but not after "--".
    EXPECT_EQ(ParseCommandLine({"T.TXT", "--bogus"}).error, "неизвестный ключ --bogus");
    EXPECT_EQ(ParseCommandLine({"--", "--bogus"}).error, "");
    // The screen loads one text; --print takes each in turn, "-" standard input.
    EXPECT_EQ(ParseCommandLine({"A.TXT", "--", "--help"}).error,
              "лишний файл --help: без --print загружается один текст");
    // "-" stands between two names here to show that it keeps its place in the list and does not
    // end the options or the texts.
    const CommandLine several = ParseCommandLine({"--print=all", "A.TXT", "-", "B.TXT"});
    // The size is asserted first because the next lines index elements 1 and 2.
    ASSERT_EQ(several.run.texts.size(), 3u);
    EXPECT_EQ(several.run.texts[1].Path, "/dev/stdin");
    EXPECT_EQ(several.run.texts[2].TypedName, "B.TXT");
    // The same "-" without --print must get some other path. The test fixes only that it differs,
    // not what it is.
    EXPECT_NE(ParseCommandLine({"-"}).run.texts.front().Path, "/dev/stdin");
    // The program's own files are never a printer, in any case, for the
    // interactive program as for --print, whether they exist or not.
    for (const char *own : {"--printer=PAMFLEXP.$@$", "--printer=./pamflexp.$@$",
                            "--printer=PFBK.SET", "--printer=Pfbk.Set"}) {
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with this text" and npos means it does not. The rest of the message is left free to
        // change.
        EXPECT_EQ(ParseCommandLine({own}).error.rfind("--printer= указывает", 0), 0u) << own;
        // With --print it is enough that there is some error; its wording is not fixed here.
        EXPECT_NE(ParseCommandLine({"--print=all", "T.TXT", own}).error, "") << own;
    }
    // The name refused above is accepted after a leading "|", so the check for the program's own
    // files must not look past that sign.
    EXPECT_EQ(ParseCommandLine({"--printer=|PFBK.SET"}).error, "");
}

// Every word every option takes, and what it sets in the run's options.
TEST(CommandLineTest, EveryWordOfEveryOption) {
    using R = const RunOptions &;
    // Each row pairs one argument with a test of the options it leaves. The lambdas capture
    // nothing, so they convert to plain function pointers. Fractions for --creep are compared
    // within 1e-9 because a value such as 0.1 has no exact binary form, while 1 can be compared
    // exactly.
    struct Case {
        const char *arg;
        bool (*holds)(R run);
    } cases[] = {
        {"--encoding=auto", [](R r) { return r.load.encoding == TextEncoding::Auto; }},
        {"--encoding=cp866", [](R r) { return r.load.encoding == TextEncoding::Cp866; }},
        {"--encoding=IBM866", [](R r) { return r.load.encoding == TextEncoding::Cp866; }},
        {"--encoding=UTF-8", [](R r) { return r.load.encoding == TextEncoding::Utf8; }},
        {"--encoding=utf8", [](R r) { return r.load.encoding == TextEncoding::Utf8; }},
        {"--encoding=utf-16", [](R r) { return r.load.encoding == TextEncoding::Utf16Le; }},
        {"--encoding=utf16", [](R r) { return r.load.encoding == TextEncoding::Utf16Le; }},
        {"--encoding=cp1251", [](R r) { return r.load.encoding == TextEncoding::Cp1251; }},
        {"--encoding=windows-1251", [](R r) { return r.load.encoding == TextEncoding::Cp1251; }},
        {"--encoding=koi8-r", [](R r) { return r.load.encoding == TextEncoding::Koi8r; }},
        {"--encoding=KOI8R", [](R r) { return r.load.encoding == TextEncoding::Koi8r; }},
        {"--escp=plain", [](R r) { return r.escp.model == PrinterModel::Plain; }},
        {"--escp=9pin", [](R r) { return r.escp.model == PrinterModel::NinePin; }},
        {"--escp=24pin", [](R r) { return r.escp.model == PrinterModel::TwentyFourPin; }},
        {"--duplex=short",
         [](R r) { return r.printing.duplexGiven && r.printing.duplex == DuplexMode::Short; }},
        {"--duplex=long", [](R r) { return r.printing.duplex == DuplexMode::Long; }},
        {"--duplex=none", [](R r) { return r.printing.duplex == DuplexMode::None; }},
        {"--duplex=manual", [](R r) { return r.printing.duplex == DuplexMode::Manual; }},
        {"--paper=a4",
         [](R r) { return r.printing.paperGiven && r.printing.paper == PaperSize::A4; }},
        {"--paper=A4", [](R r) { return r.printing.paper == PaperSize::A4; }},
        {"--paper=letter", [](R r) { return r.printing.paper == PaperSize::Letter; }},
        {"--paper=LETTER", [](R r) { return r.printing.paper == PaperSize::Letter; }},
        {"--paper=a5", [](R r) { return r.printing.paper == PaperSize::A5; }},
        {"--paper=Legal", [](R r) { return r.printing.paper == PaperSize::Legal; }},
        {"--long-lines=wrap", [](R r) { return r.load.longLines == LongLineRule::Wrap; }},
        {"--long-lines=cut", [](R r) { return r.load.longLines == LongLineRule::Cut; }},
        {"--strip-ansi", [](R r) { return r.load.stripAnsi; }},
        {"--booklet-pages=8",
         [](R r) { return r.printing.bookletPages == 8 && !r.printing.bookletAuto; }},
        {"--booklet-pages=200", [](R r) { return r.printing.bookletPages == 200; }},
        {"--booklet-pages=auto", [](R r) { return r.printing.bookletAuto; }},
        {"--creep=0.1", [](R r) { return std::abs(r.printing.creepMm - 0.1) < 1e-9; }},
        {"--creep=0,25", [](R r) { return std::abs(r.printing.creepMm - 0.25) < 1e-9; }},
        {"--creep=1", [](R r) { return r.printing.creepMm == 1; }},
        {"--creep=.05", [](R r) { return std::abs(r.printing.creepMm - 0.05) < 1e-9; }},
        {"--marks", [](R r) { return r.printing.marks; }},
        {"--preview=auto", [](R r) { return r.preview == PreviewWay::Auto; }},
        {"--preview=kitty", [](R r) { return r.preview == PreviewWay::Kitty; }},
        {"--preview=sixel", [](R r) { return r.preview == PreviewWay::Sixel; }},
        {"--preview=window", [](R r) { return r.preview == PreviewWay::Window; }},
        {"--preview=text", [](R r) { return r.preview == PreviewWay::Text; }},
        {"--cups-option=sides=one-sided",
         [](R r) {
             // decltype builds the expected list in the field's own type, so the test need not
             // name the container. Equality of the whole list also proves that exactly one pair
             // was added.
             return r.printing.cupsOptions ==
                    decltype(r.printing.cupsOptions){{"sides", "one-sided"}};
         }},
        {"--cups-option=a==", // the value is all after the first '='
         [](R r) {
             // The split of "a==" gives the name "a" and the value "="; a split at the last sign
             // would give "a=" and an empty value.
             return r.printing.cupsOptions == decltype(r.printing.cupsOptions){{"a", "="}};
         }},
        {"--font=Noto Sans Mono", [](R r) { return r.printing.fontFamily == "Noto Sans Mono"; }},
        {"--printer=|lp", [](R r) { return r.printer == "|lp"; }},
        {"--print=booklets:2", [](R r) { return r.printGiven && r.print == "booklets:2"; }},
        {"--list-printers", [](R r) { return r.listPrinters; }},
        {"--help", [](R r) { return r.help; }},
        {"--version", [](R r) { return r.version; }},
    };
    // Every argument is parsed alone into fresh options, so no row can pass thanks to what an
    // earlier one set. Both checks are EXPECTs, which lets the remaining words be tried after a
    // failure.
    for (const Case &c : cases) {
        const CommandLine cl = ParseCommandLine({c.arg});
        EXPECT_EQ(cl.error, "") << c.arg;
        EXPECT_TRUE(c.holds(cl.run)) << c.arg;
    }
    // The character table goes with a model that is set up, in either order.
    for (const auto &args : {std::vector<std::string>{"--escp-table=pc866", "--escp=9pin"},
                             std::vector<std::string>{"--escp=24pin", "--escp-table=pc866"}}) {
        // With the table named first, no model is known yet when it is read. Whether the two fit
        // together can therefore be decided only once all arguments have been seen.
        const CommandLine cl = ParseCommandLine(args);
        EXPECT_EQ(cl.error, "");
        EXPECT_EQ(cl.run.escp.table, EscpTable::Pc866);
    }
    // Nothing given: the defaults.
    const RunOptions none = ParseCommandLine({}).run;
    // The Given flags tell an option left out from one given with a word, which the value alone
    // could not do if that word were also the default.
    EXPECT_FALSE(none.printing.duplexGiven);
    EXPECT_EQ(none.load.encoding, TextEncoding::Auto);
    EXPECT_EQ(none.escp.model, PrinterModel::Plain);
    EXPECT_FALSE(none.printing.paperGiven);
    EXPECT_EQ(none.preview, PreviewWay::Auto);
    EXPECT_EQ(none.printer, "");
    EXPECT_EQ(none.printing.bookletPages, 40);
    EXPECT_FALSE(none.printing.bookletAuto || none.printing.marks);
    EXPECT_EQ(none.printing.creepMm, 0);
}

// A value that is none of the option's words is named with the words it may
// be; the first bad argument is the one told.
TEST(CommandLineTest, AWrongWordIsToldWithTheWordsItMayBe) {
    // The expected error is the complete message, so rewording one or adding a word to its list
    // means changing the row here. The rows also fix the limits: 42 is in range but not a multiple
    // of 4, 204 is a multiple but above 200, and "9PIN" fails although --encoding and --paper take
    // capitals.
    struct Case {
        const char *arg, *error;
    } cases[] = {
        {"--encoding=latin1",
         "неизвестная кодировка latin1 (auto, cp866, utf-8, utf-16, cp1251, koi8-r)"},
        {"--encoding=", "неизвестная кодировка  (auto, cp866, utf-8, utf-16, cp1251, koi8-r)"},
        {"--escp=9PIN", "неизвестная модель принтера 9PIN (plain, 9pin или 24pin)"},
        {"--escp-table=cp437", "неизвестная кодовая таблица cp437 (pc866)"},
        {"--duplex=both", "неверная печать сторон both (short, long, none или manual)"},
        {"--paper=b5", "неизвестный формат бумаги b5 (a4, a5, letter или legal)"},
        {"--long-lines=fold", "неверный способ для длинных строк fold (wrap или cut)"},
        {"--preview=x\x1b",
         "неизвестный способ просмотра x\\x1B (auto, kitty, sixel, window или text)"},
        {"--cups-option==x", "--cups-option= требует NAME=VALUE: =x"},
        {"--cups-option=x", "--cups-option= требует NAME=VALUE: x"},
        {"--printer=", "--printer= требует имени принтера или файла"},
        {"--font=", "--font= требует имя семейства шрифтов"},
        {"--escp", "неизвестный ключ --escp"},
        {"--help=yes", "неизвестный ключ --help=yes"},
        {"--booklet-pages=42", "--booklet-pages= требует числа страниц, кратного 4, от 4 до 200, "
                               "или auto: 42"},
        {"--booklet-pages=0", "--booklet-pages= требует числа страниц, кратного 4, от 4 до 200, "
                              "или auto: 0"},
        {"--booklet-pages=204", "--booklet-pages= требует числа страниц, кратного 4, от 4 до "
                                "200, или auto: 204"},
        {"--booklet-pages=+8", "--booklet-pages= требует числа страниц, кратного 4, от 4 до 200, "
                               "или auto: +8"},
        {"--creep=1.5", "--creep= требует толщины бумаги в мм, от 0 до 1: 1.5"},
        {"--creep=-0.1", "--creep= требует толщины бумаги в мм, от 0 до 1: -0.1"},
        {"--creep=0.1.2", "--creep= требует толщины бумаги в мм, от 0 до 1: 0.1.2"},
        {"--creep=1e-1", "--creep= требует толщины бумаги в мм, от 0 до 1: 1e-1"},
        {"--creep=", "--creep= требует толщины бумаги в мм, от 0 до 1: "},
    };
    // A second wrong argument follows each row's own. The exact comparison fails if the parser
    // reports the later error or joins the two.
    for (const Case &c : cases)
        EXPECT_EQ(ParseCommandLine({c.arg, "--duplex=x"}).error, c.error) << c.arg;
    // A character table without a model that takes it would do nothing.
    for (const auto &args :
         {std::vector<std::string>{"--escp-table=pc866"},
          std::vector<std::string>{"--escp=9pin", "--escp-table=pc866", "--escp=plain"}})
        EXPECT_EQ(ParseCommandLine(args).error,
                  "--escp-table= действует только для матричного принтера: задайте и "
                  "--escp=9pin или --escp=24pin");
}

// Escaping works on bytes: each one that must not reach the terminal becomes a backslash, "x" and
// two capital hex digits, so ESC turns into the four characters \x1B. Valid UTF-8 is not enough to
// be shown as it is: Cyrillic letters stay, but C2 9B is a control character and both its bytes
// are escaped. A backslash in the argument is not doubled.
TEST(CommandLineTest, ArgumentsInMessagesCannotControlTheTerminal) {
    struct Case {
        // Some inputs are written as two adjacent literals because a hex escape takes in every hex
        // digit that follows: "\x9b2J" would read the 2 as part of the number.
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
    // The label uses the escaped form, since streaming the raw input would put its control bytes
    // into the test's own output.
    for (const Case &c : cases)
        EXPECT_EQ(ShownArgument(c.in), c.shown) << c.shown;
    // This goes through the parser to show that its messages use the escaping too. ESC [2J would
    // clear the screen; with ESC escaped, the rest is ordinary text.
    EXPECT_EQ(ParseCommandLine({"--x\x1b[2J"}).error, "неизвестный ключ --x\\x1B[2J");
}

} // namespace
