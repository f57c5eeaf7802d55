// Printing without an operator: the program run with --print= gives the
// bytes of the interactive commands, and tells its failures apart by the
// exit status.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <sys/wait.h>

#include "output/print_commands.h"
#include "print_test_support.h"
#include "shell/batch_print.h"
#include "support/processes.h"
#include "support/sample_texts.h"
#include "support/shell.h"

namespace {

TEST(BatchWhatTest, ParsesTheFormsOfPrint) {
    struct Case {
        const char *what;
        BatchKind kind;
        bool ranged;
        int first, last;
    } cases[] = {
        {"all", BatchKind::All, false, 0, 0},
        {"3-7", BatchKind::Pages, true, 3, 7},
        {"5", BatchKind::Pages, true, 5, 5},
        {"007-009", BatchKind::Pages, true, 7, 9},
        {"booklets", BatchKind::Booklets, false, 0, 0},
        {"booklets:2-3", BatchKind::Booklets, true, 2, 3},
        {"booklets:4", BatchKind::Booklets, true, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BatchRequest r;
        ASSERT_TRUE(ParseBatchWhat(c.what, r));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.ranged, c.ranged);
        if (c.ranged) {
            EXPECT_EQ(r.first, c.first);
            EXPECT_EQ(r.last, c.last);
        }
    }
    for (const char *bad : {"", "x", "0-5", "9-2", "0", "3-", "-3", "1-2-3", " 3", "+3", "99999999",
                            "booklets:", "booklets:0-1", "ALL", "booklets:2-x"}) {
        BatchRequest r;
        EXPECT_FALSE(ParseBatchWhat(bad, r)) << bad;
    }
}

struct RunResult {
    int status;
    std::string out, err;
};

std::string Slurp(const std::filesystem::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class BatchPrintTest : public PrintTest {
  protected:
    std::filesystem::path run_; // where the program runs, apart from this process's store

    void SetUp() override {
        PrintTest::SetUp();
        run_ = dir_ / "run";
        std::filesystem::create_directory(run_);
    }

    // Settings other than the defaults, in PFBK.SET here and in run_.
    void WriteSettings() {
        SetDefaultSettings();
        Settings.LinesPerPage = 5;
        Settings.LeftMargin = 2;
        Settings.NumberOffset = 9;
        Settings.UnderlineHead = 1;
        std::uint8_t bytes[SettingsFileSize];
        BuildSettingsFile(Settings, bytes);
        for (auto d : {dir_, run_})
            std::ofstream(d / "PFBK.SET", std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes), sizeof bytes);
    }
    // A 100-page text (three booklets) with Cyrillic lines, here and in run_.
    void WriteText() {
        std::string text;
        for (int p = 1; p <= 100; ++p)
            for (int k = 1; k <= 5; ++k)
                text += "Страница "_cp + std::to_string(p) + ", строка "_cp + std::to_string(k) +
                        "\t|\r\n";
        for (auto d : {dir_, run_})
            std::ofstream(d / "text.txt", std::ios::binary) << text;
    }

    RunResult Run(const std::string &args, const std::string &input = "/dev/null") {
        std::string cmd = "cd '" + run_.string() + "' && '" PFBK_BINARY "' " + args +
                          " >stdout.txt 2>stderr.txt <" + input;
        int rc = std::system(cmd.c_str());
        RunResult r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Slurp(run_ / "stdout.txt"),
                    Slurp(run_ / "stderr.txt")};
        EXPECT_FALSE(std::filesystem::exists(run_ / PageStoreFileName)) << args;
        return r;
    }

    // The interactive command with its dialog answered by keys.
    std::string Interactive(void (*command)(), const std::string &keys) {
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        std::size_t from = 0;
        while (from < keys.size()) {
            std::size_t bar = keys.find('|', from);
            if (bar == std::string::npos) bar = keys.size();
            HeadlessType(keys.substr(from, bar - from));
            HeadlessPushKey(Key::Enter);
            from = bar + 1;
        }
        command();
        return Printed();
    }
};

TEST_F(BatchPrintTest, GivesTheBytesOfTheInteractiveCommands) {
    WriteSettings();
    WriteText();
    LoadSettings();
    LoadText("text.txt");
    ASSERT_EQ(Document.PageCount, 100);
    struct Case {
        const char *what;
        void (*command)();
        const char *keys; // field values, '|' between them
    } cases[] = {
        {"all", PrintAllCommand, ""},
        {"3-7", PrintPagesDialog, "3|7"},
        {"booklets:2-3", PrintBookletsDialog, "2|3"},
        {"booklets", PrintBookletsDialog, "1|3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string interactive = Interactive(c.command, c.keys);
        ASSERT_FALSE(interactive.empty());
        RunResult r = Run(std::string("--print=") + c.what + " --printer=out.prn text.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Slurp(run_ / "out.prn") == interactive);
    }
    // Through a pipe the same bytes arrive.
    const std::string all = Interactive(PrintAllCommand, "");
    RunResult r = Run("--print=all '--printer=|cat > piped.prn' text.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Slurp(run_ / "piped.prn") == all);
    // Without the screen, the command's output is the run's own (a
    // spooler's job number, or the stream itself through a filter).
    r = Run("--print=all '--printer=|cat' text.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == all) << r.out.size() << " bytes on standard output";
}

TEST_F(BatchPrintTest, HelpThatCannotBeWrittenIsAFailure) {
    for (const std::string arg : {"--help", "--version"}) {
        const std::string cmd =
            "'" PFBK_BINARY "' " + arg + " >/dev/full 2>'" + (run_ / "stderr.txt").string() + "'";
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1) << arg;
        EXPECT_NE(Slurp(run_ / "stderr.txt").find("(нет места на диске)"), std::string::npos)
            << arg << ": " << Slurp(run_ / "stderr.txt");
    }
}

TEST_F(BatchPrintTest, ExitStatusTellsFailuresApart) {
    WriteSettings();
    WriteText();
    std::ofstream(run_ / "keep.prn") << "earlier print";
    struct Case {
        std::string args;
        int status;
        const char *message; // in standard error
    } cases[] = {
        {"--print=0-5 --printer=keep.prn text.txt", 2, "неверный диапазон страниц: 0-5"},
        {"--print=9-2 --printer=keep.prn text.txt", 2, "неверный диапазон страниц: 9-2"},
        {"--print=x --printer=keep.prn text.txt", 2, "неверное задание печати: x"},
        {"--print=99-101 --printer=keep.prn text.txt", 1, "нет страниц 99-101 (всего страниц 100)"},
        {"--print=booklets:3-4 --printer=keep.prn text.txt", 1,
         "нет тетрадей 3-4 (всего тетрадей 3)"},
        {"--print=all --printer=keep.prn", 2, "не задан файл текста"},
        {"--print=all --printer=keep.prn missing.txt", 1,
         "pfbk: missing.txt: Не могу открыть файл (нет такого файла)\n"},
        {"--print=all --printer=keep.prn .", 1, "pfbk: .: Не могу открыть файл (это каталог)\n"},
        {"--print=all --encoding=latin1 --printer=keep.prn text.txt", 2,
         "неизвестная кодировка latin1"},
        // A printer that failed: where the stream went, and why.
        {"--print=all --printer=/dev/full text.txt", 3,
         "pfbk: /dev/full: Принтер не готов к печати (нет места на диске)\n"},
        {"--print=all '--printer=|exit 1' text.txt", 3,
         "pfbk: |exit 1: Принтер не готов к печати\n"},
        {"--print=all --printer=nodir/out.prn text.txt", 3,
         "pfbk: nodir/out.prn: Принтер не готов к печати (нет такого файла)\n"},
        {"--print=all --printer=nodir/out.pdf text.txt", 3,
         "pfbk: nodir/out.pdf: Принтер не готов к печати (нет такого файла)\n"},
        // Names shown with their control characters escaped.
        {"--print=all '--printer=nodir/\x1b]0;x\a' text.txt", 3,
         "pfbk: nodir/\\x1B]0;x\\x07: Принтер не готов к печати"},
        {"--print=all --printer=keep.prn 'missing\x1b[2J.txt'", 1,
         "pfbk: missing\\x1B[2J.txt: Не могу открыть файл"},
        {"--print=all '--printer=cups:\x1b]0;x\a' text.txt", 3, "CUPS \\x1B]0;x\\x07: "},
        // The printer file would be truncated: never the text or the modes.
        {"--print=all --printer=text.txt text.txt", 2,
         "--printer= указывает на файл текста или на файл самой программы: text.txt"},
        {"--print=all --printer=./text.txt TEXT.TXT", 2, "указывает на файл текста"},
        {"--print=all --printer=PFBK.SET text.txt", 2, "указывает на файл текста"},
        {"--print=all --printer=pfbk.set text.txt", 2, "указывает на файл текста"},
        {"--print=all '--printer=PAMFLEXP.$@$' text.txt", 2, "указывает на файл текста"},
        {"--print=all '--printer=./Pamflexp.$@$' text.txt", 2, "указывает на файл текста"},
    };
    const std::string text = Slurp(run_ / "text.txt"), modes = Slurp(run_ / "PFBK.SET");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Использование: pfbk"), std::string::npos);
        }
    }
    EXPECT_EQ(Slurp(run_ / "keep.prn"), "earlier print"); // never opened before printing
    EXPECT_EQ(Slurp(run_ / "text.txt"), text);
    EXPECT_EQ(Slurp(run_ / "PFBK.SET"), modes);

    // Modes not saved yet: the print stream must not become the settings
    // file, by its name or through a link to it.
    std::filesystem::remove(run_ / "PFBK.SET");
    std::filesystem::create_symlink("PFBK.SET", run_ / "modes.prn");
    for (const char *dest : {"PFBK.SET", "modes.prn"}) {
        SCOPED_TRACE(dest);
        RunResult r = Run(std::string("--print=all --printer=") + dest + " text.txt");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(std::filesystem::exists(run_ / "PFBK.SET"));
    }
}

// Several texts print one after another into the one destination, each
// with its own messages; the exit status is the worst of theirs. "-" is
// standard input; the screen takes one text only.
TEST_F(BatchPrintTest, EveryTextIsPrintedInTurn) {
    WriteText();
    std::ofstream(run_ / "short.txt", std::ios::binary) << "one page\r\n";
    const std::string text = Slurp(run_ / "text.txt");
    // What each print gives alone.
    auto alone = [this](const std::string &what, const std::string &name) {
        EXPECT_EQ(Run("--print=" + what + " --printer=alone.prn " + name).status, 0);
        return Slurp(run_ / "alone.prn");
    };
    const std::string whole = alone("all", "text.txt"), one = alone("all", "short.txt"),
                      pages3 = alone("3", "text.txt");
    ASSERT_FALSE(whole.empty());
    struct Case {
        std::string args, input;
        int status;
        std::string printed, message;
    } cases[] = {
        {"--print=all --printer=out.prn text.txt short.txt", "/dev/null", 0, whole + one, ""},
        {"--print=all --printer=out.prn - short.txt", "text.txt", 0, whole + one, ""},
        {"--print=all --printer=out.prn -- short.txt - text.txt", "text.txt", 0,
         one + whole + whole, ""},
        {"--print=all --printer=out.prn short.txt missing.txt short.txt", "/dev/null", 1, one + one,
         "pfbk: missing.txt: Не могу открыть файл (нет такого файла)\n"},
        {"--print=3 --printer=out.prn text.txt short.txt", "/dev/null", 1, pages3,
         "pfbk: short.txt: нет страниц 3 (всего страниц 1)"},
        {"--print=all --printer=out.prn short.txt empty.txt", "/dev/null", 1, one,
         "pfbk: empty.txt: в тексте нет ни одной страницы\n"},
        // Standard input from /dev/null is an empty text, and said to be one.
        {"--print=all --printer=out.prn -", "/dev/null", 1, "",
         "pfbk: -: в тексте нет ни одной страницы\n"},
        {"--print=all --printer=/dev/full missing.txt short.txt", "/dev/null", 3, "",
         "pfbk: /dev/full: Принтер не готов к печати (нет места на диске)\n"},
        // The destination is the second text: nothing is printed at all.
        {"--print=all --printer=text.prn short.txt text.prn", "/dev/null", 2, "",
         "--printer= указывает на файл текста"},
        {"short.txt text.txt", "/dev/null", 2, "",
         "pfbk: лишний файл text.txt: без --print загружается один текст\n"},
    };
    std::ofstream(run_ / "empty.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(run_ / "out.prn");
        std::ofstream(run_ / "text.prn", std::ios::binary) << one; // a text, too
        const RunResult r = Run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Slurp(run_ / "out.prn") == c.printed);
        if (c.message.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Использование: pfbk") != std::string::npos, c.status == 2);
        EXPECT_TRUE(Slurp(run_ / "text.prn") == one);
    }
    EXPECT_EQ(Slurp(run_ / "text.txt"), text);
}

TEST_F(BatchPrintTest, BadSettingsFileStopsBeforePrinting) {
    WriteText();
    std::ofstream(run_ / "PFBK.SET", std::ios::binary) << std::string(200, 'z');
    RunResult r = Run("--print=all --printer=out.prn text.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pfbk: файл режимов PFBK.SET: Неверный файл данных\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(run_ / "out.prn"));
}

TEST_F(BatchPrintTest, OptionsAfterTheFileCountAndArgumentsAreShownEscaped) {
    WriteText();
    RunResult r = Run("text.txt --print=3 --printer=after.prn");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Slurp(run_ / "after.prn").empty());
    r = Run("\"--print=$(printf '\\033]0;x\\007')\" text.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("неверное задание печати: \\x1B]0;x\\x07"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

// A text chosen after start-up that is also the printer file: the print is
// refused at its first write, and the text keeps every byte.
TEST_F(BatchPrintTest, TheTextBeingPrintedIsNeverItsOwnPrinter) {
    WriteText();
    const std::string before = Slurp(dir_ / "text.txt");
    std::filesystem::create_symlink("text.txt", dir_ / "link.prn");
    // Also a text whose DOS path is longer than the 80 characters kept of it.
    std::filesystem::path deep = dir_;
    for (int i = 0; i < 10; ++i)
        deep /= "DEEPDIR" + std::to_string(i);
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(dir_ / "text.txt", deep / "TEXT.TXT");
    const std::string deepText = (deep / "TEXT.TXT").string();
    struct Case {
        std::string text, dest;
    } cases[] = {{"text.txt", "text.txt"}, {"text.txt", "link.prn"}, {deepText, deepText}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dest);
        LoadText(c.text);
        ASSERT_FALSE(Document.NoTextLoaded);
        ASSERT_TRUE(PrinterOpenAtStartUp(c.dest));
        Operator::Install();
        Operator::errorAnswers = {Key::Enter, Key::Esc}; // the retry is refused too
        PrintAllCommand();
        EXPECT_EQ(Operator::errors, (std::vector<std::string>{"Принтер не готов к печати",
                                                              "Принтер не готов к печати"}));
        EXPECT_EQ(Slurp(c.text), before);
    }
}

// A termination request while the printer command takes nothing ends the
// run at once, and the command's whole group with it.
TEST_F(BatchPrintTest, TerminationDuringAStuckPrintEndsTheCommandToo) {
    WriteText();
    // A crash, too, takes the page store and the command's group with it.
    for (int sig : {SIGTERM, SIGSEGV}) {
        SCOPED_TRACE(sig);
        const std::string marker = "7" + std::to_string(getpid() % 1000) + std::to_string(sig);
        const std::string cmd = "cd '" + run_.string() +
                                "' && exec '" PFBK_BINARY "' --print=all '--printer=|sleep " +
                                marker + "' text.txt 2>/dev/null";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Into the print once the command's pipe holds what it never reads.
        ASSERT_TRUE(WaitUntil([&] { return InputPipeHolds({"sleep", marker}); }));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_LT(std::chrono::steady_clock::now() - start, LoadMargin); // at once
        if (sig == SIGTERM)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(std::filesystem::exists(run_ / PageStoreFileName));
        // The group has been sent its signal; on a busy machine the command
        // may take a moment to go.
        EXPECT_TRUE(WaitUntil([&] {
            return !ProcessRuns({"sleep", marker});
        })) << "the command outlived the program";
    }
}

// A text of one endless line (20 GB, all of it one line, under the cut rule
// read to its end) is still stopped by a signal, which gives 128 + N.
TEST_F(BatchPrintTest, ASignalEndsTheReadingOfOneEndlessLine) {
    const auto big = run_ / "endless.txt";
    { std::ofstream(big, std::ios::binary) << "x"; }
    std::filesystem::resize_file(big, 20ull << 30); // holes: read as NULs, stored as nothing
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::string cmd = "cd '" + run_.string() +
                                "' && exec '" PFBK_BINARY
                                "' --print=all --long-lines=cut --printer=out.prn endless.txt "
                                "2>/dev/null";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Well into the line: a few megabytes of it read.
        ASSERT_TRUE(WaitUntil([&] { return ReadOffset(pid, big.string()) > (4 << 20); }, 10000));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_LT(std::chrono::steady_clock::now() - start, LoadMargin); // at once
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
        EXPECT_FALSE(std::filesystem::exists(run_ / PageStoreFileName));
    }
    std::filesystem::remove(big);
}

// Standard error into a pipe nobody reads: the messages are lost, but the
// program still ends on its own terms, with its status and no page store.
TEST_F(BatchPrintTest, StandardErrorIntoAClosedPipeIsNoReasonToDie) {
    WriteText();
    struct Case {
        const char *args;
        int status;
    } cases[] = {
        {"--print=all --printer=out.prn missing.txt", 1},
        {"--print=x text.txt", 2},
        {"--print=all --printer=/dev/full text.txt", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string cmd = "cd '" + run_.string() + "' && exec '" PFBK_BINARY "' " + c.args;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL); // as a shell would start it
            dup2(fds[1], 2);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_FALSE(std::filesystem::exists(run_ / PageStoreFileName));
    }
}

TEST_F(BatchPrintTest, TextsInEveryEncodingPrintTheBytesOfTheirCp866Form) {
    const SampleFeatures all, noBoxes{true, false}, plain{false, true};
    struct Case {
        const char *name;
        std::string bytes;
        SampleFeatures f;
        const char *args, *told; // told: the line in standard error, empty for CP866
    } cases[] = {
        {"dos.txt", SampleCp866CrLf(), all, "", ""},
        {"lf.txt", SampleCp866CrLf(all, "\n"), all, "", ""},
        {"utf8.txt", SampleUtf8(), all, "", "pfbk: utf8.txt: Из UTF-8; без места в CP866: 0\n"},
        {"bom.txt", "\xEF\xBB\xBF" + SampleUtf8(), all, "", "Из UTF-8;"},
        {"utf16.txt", Recode(SampleUtf8(all, "\r\n"), "UTF-16"), all, "", "Из UTF-16LE;"},
        {"win.txt", Recode(SampleUtf8(noBoxes), "CP1251"), noBoxes, "", "Из CP1251;"},
        {"koi.txt", Recode(SampleUtf8(plain), "KOI8-R"), plain, "", "Из KOI8-R;"},
        {"forced.txt", Recode(SampleUtf8(plain), "KOI8-R"), plain, "--encoding=koi8-r ",
         "Из KOI8-R;"},
        // Characters CP866 has no place for are counted.
        {"euro.txt", SampleUtf8() + "漢\n", all, "--encoding=utf-8 ", "без места в CP866: 1\n"},
    };
    std::map<int, std::string> reference; // the bytes of the CP866 CR LF form, by features
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        std::ofstream(run_ / c.name, std::ios::binary) << c.bytes;
        const int key = c.f.typography * 2 + c.f.boxes;
        if (!reference.count(key)) {
            std::ofstream(run_ / "ref.txt", std::ios::binary) << SampleCp866CrLf(c.f);
            ASSERT_EQ(Run("--print=all --printer=ref.prn ref.txt").status, 0);
            reference[key] = Slurp(run_ / "ref.prn");
        }
        RunResult r = Run(std::string("--print=all ") + c.args + "--printer=out.prn " + c.name);
        EXPECT_EQ(r.status, 0) << r.err;
        if (*c.told)
            EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        const std::string printed = Slurp(run_ / "out.prn");
        if (std::string(c.name) == "euro.txt")
            EXPECT_NE(printed.find("?\r\n"), std::string::npos);
        else
            EXPECT_TRUE(printed == reference[key]) << "the bytes of the CP866 CR LF text";
    }
    // In a PDF the Russian text reads back as it is written, its
    // typographic signs included.
    ASSERT_EQ(Run("--print=all --printer=utf8.pdf utf8.txt").status, 0);
    const std::string text = ShellOutput("pdftotext '" + (run_ / "utf8.pdf").string() + "' -");
    for (const char *words :
         {"Съешь же ещё этих мягких французских булок", "«Ёлка» — это", "№6…", "╔══════╦══════╗"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    // A PDF draws the letters CP866 has no place for: no count of them, as
    // if they were lost; the stream's count is said where it has its '?'.
    RunResult pdf = Run("--print=all --encoding=utf-8 --printer=euro.pdf euro.txt");
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_NE(pdf.err.find("pfbk: euro.txt: Из UTF-8\n"), std::string::npos) << pdf.err;
    EXPECT_EQ(pdf.err.find("без места"), std::string::npos) << pdf.err;
}

// A text's control codes never reach the printer as themselves: the
// stream of a text with ANSI colours, BEL and BS holds exactly as many ESC
// and BS bytes as that of the same text without them (the program's own
// codes), and no BEL; standard error says how many printed as '?'. With
// --strip-ansi the colours go whole.
TEST_F(BatchPrintTest, ControlCodesOfATextNeverReachThePrinter) {
    const std::string plain = "Красный текст и зелёный.\nВторая строка\tс табуляцией.\n";
    const std::string coloured = "\x1B[1;31mКрасный\x1B[0m текст\a и \x1B[32mзелёный\x1B[0m.\n"
                                 "Вторая строка\b\tс табуляцией.\a\n";
    std::ofstream(run_ / "plain.txt", std::ios::binary) << plain;
    std::ofstream(run_ / "colour.txt", std::ios::binary) << coloured;
    ASSERT_EQ(Run("--print=all --printer=plain.prn plain.txt").status, 0);
    const std::string reference = Slurp(run_ / "plain.prn");
    auto count = [](const std::string &s, char c) { return std::count(s.begin(), s.end(), c); };
    for (const char *strip : {"", "--strip-ansi "}) {
        SCOPED_TRACE(strip);
        RunResult r = Run(std::string("--print=all ") + strip + "--printer=colour.prn colour.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string printed = Slurp(run_ / "colour.prn");
        EXPECT_EQ(count(printed, '\x1B'), count(reference, '\x1B'));
        EXPECT_EQ(count(printed, '\b'), count(reference, '\b'));
        EXPECT_EQ(count(printed, '\a'), 0);
        const bool stripped = *strip != '\0';
        EXPECT_EQ(r.err, std::string("pfbk: colour.txt: Из UTF-8; без места в CP866: 0\n"
                                     "pfbk: colour.txt: ") +
                             (stripped ? "3 управляющих знака" : "7 управляющих знаков") +
                             " напечатаны как «?» (принтер выполнил бы их как команды)\n");
        if (stripped) {
            EXPECT_NE(printed.find("Красный текст? и зелёный."_cp), std::string::npos);
        }
    }
}

// What CP866 lacks prints as a stand-in where there is a plain one, else as
// '?', and standard error says how many, and why.
TEST_F(BatchPrintTest, WhatCp866LacksIsSaidPlainly) {
    struct Case {
        const char *name;
        std::string text, printed, told;
    } cases[] = {
        {"signs.txt", "⟨x⟩ µs обʼєкт ❤️\n", "<x> us об'єкт ?"_cp,
         "pfbk: signs.txt: 1 знак напечатан как «?» (в CP866 для матричного принтера их нет)\n"},
        {"el.txt", "Καλημέρα κόσμε\n", "???????? ?????",
         "pfbk: el.txt: 13 знаков напечатаны как «?» (в CP866 для матричного принтера их нет)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(run_ / c.name, std::ios::binary) << c.text;
        RunResult r = Run(std::string("--print=all --printer=out.prn ") + c.name);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(Slurp(run_ / "out.prn").find(c.printed), std::string::npos);
        EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    }
}

// A word in a code page is read right and said to be a guess; a page of
// text is not.
TEST_F(BatchPrintTest, AnEncodingToldFromAFewLettersIsSaidToBeAGuess) {
    std::ofstream(run_ / "word.txt", std::ios::binary) << Recode("Ошибка\n", "CP1251");
    RunResult r = Run("--print=all --printer=out.prn word.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Slurp(run_ / "out.prn").find("Ошибка"_cp), std::string::npos);
    EXPECT_NE(r.err.find("pfbk: word.txt: Из CP1251 (догадка); без места: 0\n"), std::string::npos)
        << r.err;
    std::ofstream(run_ / "word.txt", std::ios::binary) << Utf8ToCp866("Ошибка\n");
    r = Run("--print=all --printer=out.prn word.txt");
    EXPECT_NE(r.err.find("pfbk: word.txt: CP866 (догадка)\n"), std::string::npos) << r.err;
    std::ofstream(run_ / "page.txt", std::ios::binary)
        << Recode(SampleUtf8({true, false}), "CP1251");
    r = Run("--print=all --printer=out.prn page.txt");
    EXPECT_NE(r.err.find("pfbk: page.txt: Из CP1251; без места в CP866: 0\n"), std::string::npos)
        << r.err;
}

// A text that a pipe hands over two bytes at a time is told and printed as
// from its file: the short texts a user pipes in, in each encoding.
TEST_F(BatchPrintTest, TextFromASlowPipePrintsAsFromItsFile) {
    const std::string prose = "Привет! Как дела? Всё хорошо, спасибо.\r\n"
                              "Завтра едем на дачу - \"если погода позволит\".\r\n"
                              "Письмо N5 отправлено вчера вечером.\r\n";
    struct Case {
        const char *what;
        std::string bytes;
        const char *told;
    } cases[] = {
        {"KOI8-R", Recode(prose, "KOI8-R"), "Из KOI8-R;"},
        {"CP1251", Recode(prose, "CP1251"), "Из CP1251;"},
        {"UTF-16LE without a mark", Recode(prose, "UTF-16LE"), "Из UTF-16LE;"},
        {"UTF-8 with a Latin-1 letter", "Caf\xE9\r\n" + prose, "без места в CP866: 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        std::ofstream(run_ / "file.txt", std::ios::binary) << c.bytes;
        RunResult file = Run("--print=all --printer=file.prn file.txt");
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_NE(file.err.find(c.told), std::string::npos) << file.err;

        const std::string cmd = "cd '" + run_.string() +
                                "' && '" PFBK_BINARY
                                "' --print=all --printer=pipe.prn /dev/stdin >/dev/null 2>err.txt";
        FILE *in = popen(cmd.c_str(), "w");
        ASSERT_NE(in, nullptr);
        for (std::size_t at = 0; at < c.bytes.size(); at += 2) {
            std::fwrite(c.bytes.data() + at, 1, std::min<std::size_t>(2, c.bytes.size() - at), in);
            std::fflush(in);
            ASSERT_TRUE(WaitPipeDrained(fileno(in)));
        }
        const int status = pclose(in);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_NE(Slurp(run_ / "err.txt").find(c.told), std::string::npos)
            << Slurp(run_ / "err.txt");
        EXPECT_TRUE(Slurp(run_ / "pipe.prn") == Slurp(run_ / "file.prn"));
    }
}

// Paragraphs of one line each, as texts are saved today: every word reaches
// the printer and the PDF, and standard error says how many lines wrapped.
TEST_F(BatchPrintTest, LongLinesWrapSoThatEveryWordIsPrinted) {
    static const char *const words[] = {"книжка", "страница", "печать", "тетрадь", "слово",
                                        "абзац",  "строка",   "лист",   "принтер", "бумага"};
    std::string text;
    std::vector<std::string> all;
    int longLines = 0;
    unsigned seed = 7;
    for (int p = 0; p < 60; ++p) {
        std::string line = p == 10 ? "    " : ""; // one indented paragraph
        seed = seed * 1103515245u + 12345u;
        const int count = 20 + static_cast<int>((seed >> 16) % 141);
        for (int w = 0; w < count; ++w) {
            std::string word = words[(seed >> (w % 13)) % 10] + std::to_string(p * 1000 + w);
            if (p == 20 && w == 5) word = std::string(250, 'x'); // a word longer than a line
            all.push_back(word);
            line += (w ? " " : "") + word;
        }
        longLines += Utf8ToCp866(line).size() > 100;
        text += line + "\n";
        if (p == 30) text += "\n"; // an empty line
    }
    std::ofstream(run_ / "paragraphs.txt", std::ios::binary) << text;

    RunResult r = Run("--print=all --printer=out.prn paragraphs.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("pfbk: paragraphs.txt: Перенесено длинных строк: " +
                         std::to_string(longLines) + "\n"),
              std::string::npos)
        << r.err;
    const std::string printed = Slurp(run_ / "out.prn");
    for (const std::string &w : all)
        if (w[0] != 'x') {
            EXPECT_NE(printed.find(Utf8ToCp866(w)), std::string::npos) << w;
        }
    EXPECT_NE(printed.find(std::string(100, 'x')), std::string::npos) << "cut hard at 100";

    // Under the cut rule the note says so, and words are lost as they always were.
    r = Run("--print=all --long-lines=cut --printer=cut.prn paragraphs.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Обрезано длинных строк: " + std::to_string(longLines)),
              std::string::npos);
    EXPECT_LT(Slurp(run_ / "cut.prn").size(), printed.size());

    ASSERT_EQ(Run("--print=all --printer=book.pdf paragraphs.txt").status, 0);
    const std::string pdf = ShellOutput("pdftotext '" + (run_ / "book.pdf").string() + "' -");
    for (const std::string &w : all)
        if (w[0] != 'x') {
            EXPECT_NE(pdf.find(w), std::string::npos) << w;
        }
}

// A text whose lines fit prints the same bytes under either rule.
TEST_F(BatchPrintTest, TextsWhoseLinesFitPrintTheSameUnderEitherRule) {
    WriteSettings();
    WriteText();
    ASSERT_EQ(Run("--print=all --printer=wrap.prn text.txt").status, 0);
    RunResult r = Run("--print=all --long-lines=cut --printer=cut.prn text.txt");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Slurp(run_ / "wrap.prn") == Slurp(run_ / "cut.prn"));
}

TEST_F(BatchPrintTest, TextLongerThanTheStorePrintsOnlyARangeWithinIt) {
    std::string text;
    for (int line = 1; line <= 2000 * 53; ++line)
        text += "L" + std::to_string(line) + "\r\n";
    std::ofstream(run_ / "long.txt", std::ios::binary) << text;
    const char *warning = "pfbk: long.txt: Загружены только первые 900 страниц\n";
    struct Case {
        const char *what;
        int status;
        const char *message;
    } cases[] = {
        {"all", 1, "текст длиннее 900 страниц"},
        {"booklets", 1, "текст длиннее 900 страниц"},
        {"1-40", 0, warning},
        {"900", 0, warning},
        {"booklets:23", 0, warning},
        {"901", 1, "нет страниц 901 (всего страниц 900)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(run_ / "out.prn");
        RunResult r = Run(std::string("--print=") + c.what + " --printer=out.prn long.txt");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::filesystem::exists(run_ / "out.prn"), c.status == 0);
    }
}

// On a terminal, standard error shows the pages of each side as it is asked
// for, after the booklet under way, on one line that is cleared at the end.
TEST_F(BatchPrintTest, ATerminalSeesTheSidesGoBy) {
    WriteSettings(); // page numbers shown 9 up
    WriteText();
    struct Case {
        const char *what;
        std::vector<std::string> lines;
    } cases[] = {
        {"booklets:2-3",
         {"Печатается тетрадь 2: Печатаются страницы 50 и 89",
          "Печатается тетрадь 2: Печатаются страницы 51 и 88",
          "Печатается тетрадь 3: Печатаются страницы 90 и 109"}},
        {"3-7", {"Печатаются страницы 12 и 19", "Печатаются страницы 13 и 18"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // script gives the program a terminal of its own for its output.
        const std::string cmd = "cd '" + run_.string() +
                                "' && script -qec \"'" PFBK_BINARY "' --print=" + c.what +
                                " --printer=out.prn text.txt\" /dev/null </dev/null >tty.txt";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string tty = Slurp(run_ / "tty.txt");
        for (const std::string &line : c.lines)
            EXPECT_NE(tty.find("\r" + line + "\033[K"), std::string::npos) << line << "\n" << tty;
        EXPECT_EQ(tty.find("pfbk:"), std::string::npos) << tty;
        EXPECT_EQ(tty.substr(tty.size() - 4), "\r\033[K");
    }
}

} // namespace
