#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "base/halt.h"
#include "document/loaded_text.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/job/sheet_side.h"
#include "output/printer_port.h"
#include "support/dev_shm.h"
#include "support/halt_catch.h"
#include "support/processes.h"
#include "support/temp_tree.h"

namespace {

// The loaded text is now the file at path, as a load leaves it.
void GuardText(const std::string &path) {
    Document.Path = path;
    PrinterRecheckGuard();
}

std::string ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A side with one line on its right page, as the print run hands it over.
SheetSide OneLineSide(const std::string &utf8) {
    SheetSide side{};
    side.geometry = PageGeometryFor(53, false);
    side.pages[RightPage] = 1;
    side.lines[RightPage][2].utf8 = utf8;
    return side;
}

bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class PrinterPortTest : public ::testing::Test {
  protected:
    TempTree tree{"pfbk-port"};
    std::string dir = tree.root;
    void SetUp() override { SetPrinterTimeoutMs(30000); }
    void TearDown() override { PrinterClose(); }
};

// Every byte value, 0x00 included, passes unchanged.
const std::string AllBytes = [] {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}();

TEST_F(PrinterPortTest, FileIsEmptiedAtTheFirstWriteAndWrittenRaw) {
    std::string out = dir + "/out.prn";
    std::ofstream(out) << "old contents";
    ASSERT_TRUE(PrinterOpenAtStartUp(out));
    EXPECT_EQ(&PrinterDestination(), &PathDestination);
    EXPECT_EQ(ReadAll(out), "old contents"); // nothing printed yet: nothing lost
    EXPECT_TRUE(PrinterWrite(AllBytes));
    EXPECT_TRUE(PrinterWrite("\r\n"));
    EXPECT_TRUE(PrinterEndCommand()); // nothing to end for a file
    EXPECT_TRUE(PrinterClose());
    EXPECT_EQ(ReadAll(out), AllBytes + "\r\n");
}

TEST_F(PrinterPortTest, RelativePathIsKeptAcrossDirectoryChanges) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_TRUE(PrinterOpenAtStartUp("rel.prn"));
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_TRUE(PrinterWrite("abc"));
    ASSERT_EQ(chdir(cwd), 0);
    PrinterClose();
    EXPECT_EQ(ReadAll(dir + "/rel.prn"), "abc");
}

TEST_F(PrinterPortTest, PipeStartsAtFirstWriteAndGivesTheSameBytes) {
    std::string out = dir + "/x.prn";
    ASSERT_TRUE(PrinterOpenAtStartUp("|cat > '" + out + "'"));
    EXPECT_EQ(&PrinterDestination(), &PipeDestination);
    EXPECT_FALSE(PrinterCommandRunning());
    EXPECT_FALSE(Exists(out));
    EXPECT_TRUE(PrinterWrite(AllBytes));
    EXPECT_TRUE(PrinterCommandRunning());
    EXPECT_TRUE(PrinterEndCommand());
    EXPECT_FALSE(PrinterCommandRunning());
    EXPECT_EQ(ReadAll(out), AllBytes);
    // The next print command starts the command again.
    EXPECT_TRUE(PrinterWrite("second"));
    EXPECT_TRUE(PrinterEndCommand());
    EXPECT_EQ(ReadAll(out), "second");
}

TEST_F(PrinterPortTest, PdfNameInAnyCaseIsRenderedIntoThatFile) {
    std::string out = dir + "/Book.Pdf";
    ASSERT_TRUE(PrinterOpenAtStartUp(out));
    EXPECT_EQ(&PrinterDestination(), &PdfDestination);
    // It takes sides, not a printer's stream.
    EXPECT_TRUE(PrinterTakesSides());
    EXPECT_FALSE(PrinterWrite("line\r\n\f"));
    EXPECT_TRUE(PrinterWriteSide(OneLineSide("line")));
    EXPECT_TRUE(PrinterEndCommand());
    EXPECT_TRUE(PrinterClose());
    EXPECT_EQ(ReadAll(out).substr(0, 5), "%PDF-");
}

TEST_F(PrinterPortTest, DeviceThatCannotBeWrittenFailsEveryTry) {
    ASSERT_TRUE(PrinterOpenAtStartUp("/dev/full"));
    EXPECT_FALSE(PrinterWrite("line\r\n"));
    EXPECT_FALSE(PrinterWrite("line\r\n")); // opened again, fails again
}

// In /dev and in its folders on the same file system (where /dev/usb/lp0
// appears once a printer is plugged in).
TEST_F(PrinterPortTest, AbsentDeviceIsNeverMadeAFile) {
    std::vector<std::string> devs = {"/dev/pfbk-no-such-printer"};
    struct stat dev, sub;
    for (const char *folder : {"/dev/net", "/dev/usb", "/dev/bus"})
        if (stat("/dev", &dev) == 0 && stat(folder, &sub) == 0 && sub.st_dev == dev.st_dev)
            devs.push_back(std::string(folder) + "/pfbk-no-such-printer");
    for (const std::string &d : devs) {
        SCOPED_TRACE(d);
        EXPECT_TRUE(PrinterOpenAtStartUp(d));
        EXPECT_FALSE(PrinterWrite("line\r\n"));
        EXPECT_FALSE(Exists(d));
    }
}

TEST_F(PrinterPortTest, MissingDirectoryFailsAtTheWriteAndWorksOnceItExists) {
    std::string sub = dir + "/later";
    EXPECT_TRUE(PrinterOpenAtStartUp(sub + "/out.prn")); // nothing is opened yet
    EXPECT_FALSE(PrinterWrite("abc"));
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    EXPECT_TRUE(PrinterWrite("abc"));
    EXPECT_TRUE(PrinterWrite("def"));
    PrinterClose();
    EXPECT_EQ(ReadAll(sub + "/out.prn"), "abcdef");
}

// A destination that is the text being printed or one of the program's own
// files is never opened: the writes fail and the file keeps its bytes.
TEST_F(PrinterPortTest, TheTextAndTheProgramsOwnFilesAreNeverADestination) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::ofstream("BOOK.TXT") << "the text";
    std::ofstream("PAMFLEXP.$@$") << "pages";
    ASSERT_EQ(symlink("BOOK.TXT", "book.lnk"), 0);
    ASSERT_EQ(symlink("PFBK.SET", "modes.lnk"), 0); // dangling: no modes saved yet
    // A PDF destination is rendered into a file as well.
    ASSERT_EQ(symlink("BOOK.TXT", "book.pdf"), 0);
    ASSERT_EQ(symlink("PAMFLEXP.$@$", "store.pdf"), 0);
    ASSERT_EQ(symlink("PFBK.SET", "modes.pdf"), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    GuardText(dir + "/BOOK.TXT");
    for (const char *dest :
         {"BOOK.TXT", "book.lnk", "PAMFLEXP.$@$", "sub/../pamflexp.$@$", "PFBK.SET", "pfbk.set",
          "modes.lnk", "book.pdf", "store.pdf", "modes.pdf"}) {
        SCOPED_TRACE(dest);
        ASSERT_TRUE(PrinterOpenAtStartUp(dest));
        GuardText(dir + "/BOOK.TXT");
        EXPECT_FALSE(PrinterWrite("line\r\n"));
        EXPECT_FALSE(PrinterWrite("line\r\n"));
        PrinterClose();
    }
    EXPECT_EQ(ReadAll("BOOK.TXT"), "the text");
    EXPECT_EQ(ReadAll("PAMFLEXP.$@$"), "pages");
    EXPECT_FALSE(Exists("PFBK.SET"));
    EXPECT_FALSE(Exists("pfbk.set"));
    // Another text is printed: the same file is an ordinary destination now.
    ASSERT_TRUE(PrinterOpenAtStartUp("BOOK.TXT"));
    GuardText(dir + "/OTHER.TXT");
    EXPECT_TRUE(PrinterWrite("line\r\n"));
    PrinterClose();
    EXPECT_EQ(ReadAll("BOOK.TXT"), "line\r\n");

    // A destination printed to, then loaded as the text, is let go: the next
    // print leaves it as it was.
    for (const char *dest : {"OUT.PRN", "OUT.PDF"}) {
        SCOPED_TRACE(dest);
        ASSERT_TRUE(PrinterOpenAtStartUp(dest));
        GuardText(dir + "/OTHER.TXT");
        const bool pdf = PrinterTakesSides();
        EXPECT_TRUE(pdf ? PrinterWriteSide(OneLineSide("line")) : PrinterWrite("line\r\n\f"));
        EXPECT_TRUE(PrinterEndCommand());
        const std::string printed = ReadAll(dest);
        EXPECT_FALSE(printed.empty());
        GuardText(dir + "/" + dest);
        EXPECT_FALSE(pdf ? PrinterWriteSide(OneLineSide("more")) : PrinterWrite("more\r\n\f"));
        PrinterEndCommand();
        PrinterClose();
        EXPECT_EQ(ReadAll(dest), printed);
    }
    GuardText("");
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(PrinterPortTest, CommandThatExitsEarlyFailsWithoutEndingTheProgram) {
    ASSERT_TRUE(PrinterOpenAtStartUp("|true"));
    std::string chunk(64 * 1024, 'x');
    bool anyFailed = false;
    for (int i = 0; i < 32 && !anyFailed; ++i)
        anyFailed = !PrinterWrite(chunk);
    EXPECT_TRUE(anyFailed); // and we are still here: no SIGPIPE
    PrinterEndCommand();
}

TEST_F(PrinterPortTest, CommandEndingWithAnErrorIsReported) {
    ASSERT_TRUE(PrinterOpenAtStartUp("|cat >/dev/null; exit 3"));
    EXPECT_TRUE(PrinterWrite("abc"));
    EXPECT_FALSE(PrinterEndCommand());
}

TEST_F(PrinterPortTest, CommandThatNeverReadsTimesOut) {
    SetPrinterTimeoutMs(200);
    ASSERT_TRUE(PrinterOpenAtStartUp("|sleep 1"));
    std::string chunk(256 * 1024, 'x'); // more than a pipe holds
    EXPECT_FALSE(PrinterWrite(chunk));
    PrinterEndCommand();
}

namespace {
int abandonAsked = 0;
bool AbandonOnThirdAsk() {
    return ++abandonAsked >= 3;
}
} // namespace

TEST_F(PrinterPortTest, OperatorCanGiveUpAStalledCommandBeforeItsTimeOut) {
    // A printer time-out far longer than the test may run: only the operator
    // ends this wait.
    SetPrinterTimeoutMs(600000);
    abandonAsked = 0;
    SetPrinterWaitAbandon(AbandonOnThirdAsk);
    ASSERT_TRUE(PrinterOpenAtStartUp("|sleep 1"));
    std::string chunk(256 * 1024, 'x'); // more than a pipe holds
    EXPECT_FALSE(PrinterWrite(chunk));
    EXPECT_EQ(abandonAsked, 3);
    SetPrinterWaitAbandon(nullptr);
    SetPrinterTimeoutMs(200);
    PrinterEndCommand();
}

// The --printer= text is read in one place: what kind of destination, and
// what it names.
TEST(ParseDestinationTest, EveryKindFromItsText) {
    const struct {
        const char *text;
        const DestinationRec *kind;
        const char *target;
    } cases[] = {
        {"", &PathDestination, "/dev/lp0"},
        {"/dev/usb/lp0", &PathDestination, "/dev/usb/lp0"},
        {"out.prn", &PathDestination, "out.prn"},
        {"Book.PDF", &PdfDestination, "Book.PDF"},
        {".pdf", &PdfDestination, ".pdf"},
        {"|lp -o raw", &PipeDestination, "lp -o raw"},
        {"cups:", &CupsPdfDestination, ""},
        {"cups:laser", &CupsPdfDestination, "laser"},
        {"cups:laser/two", &CupsPdfDestination, "laser/two"},
        {"cups:laser:raw", &CupsRawDestination, "laser"},
        {"cups::raw", &CupsRawDestination, ""},
        {"cups:a:b", &CupsPdfDestination, "a:b"},
        {"cups.pdf", &PdfDestination, "cups.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedDestination d = ParseDestination(c.text);
        EXPECT_EQ(d.record, c.kind);
        EXPECT_EQ(d.target, c.target);
    }
}

// Only character and block devices are devices: a new name deeper under
// /dev (a tmpfs such as /dev/shm) is a file, made and written whole.
TEST_F(PrinterPortTest, ARegularFileUnderDevIsAFile) {
    if (!DevShmMounted()) GTEST_SKIP() << "/dev/shm is not mounted here";
    const std::string out = "/dev/shm/pfbk-port-" + std::to_string(getpid()) + ".prn";
    ASSERT_TRUE(PrinterOpenAtStartUp(out));
    EXPECT_TRUE(PrinterTakesWholeSides());
    EXPECT_TRUE(PrinterWrite(AllBytes));
    EXPECT_TRUE(PrinterClose());
    EXPECT_EQ(ReadAll(out), AllBytes);
    std::remove(out.c_str());
}

namespace {
void NoteAlarm(int) {}
} // namespace

// Time-outs count real time however often signals cut the waits short: a
// storm of 1,000 signals a second neither ends a wait for a command that
// takes its side late, nor lets a stalled command wait past its time-out.
TEST_F(PrinterPortTest, TimeOutsCountRealTimeThroughASignalStorm) {
    struct sigaction sa = {}, old = {};
    sa.sa_handler = NoteAlarm; // no SA_RESTART: every sleep and poll is cut short
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
    struct itimerval storm = {{0, 1000}, {0, 1000}}, off = {};
    setitimer(ITIMER_REAL, &storm, nullptr);
    const std::string chunk(256 * 1024, 'x'); // more than a pipe holds
    // The late command takes its side a second on, within a time-out that
    // leaves a loaded machine the margin to start it; the stalled one never
    // does.
    const struct {
        const char *command;
        bool taken;
        std::chrono::milliseconds timeout;
    } cases[] = {{"|sleep 1; cat >/dev/null", true, std::chrono::milliseconds(1000) + LoadMargin},
                 {"|sleep 5", false, std::chrono::milliseconds(1500)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const std::chrono::milliseconds timeout = c.timeout;
        SetPrinterTimeoutMs(static_cast<int>(timeout.count()));
        ASSERT_TRUE(PrinterOpenAtStartUp(c.command));
        const auto start = std::chrono::steady_clock::now();
        const bool written = PrinterWrite(chunk) && PrinterSideFate() == SideFate::Taken;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(written, c.taken);
        if (!c.taken) {
            EXPECT_GE(took, timeout - std::chrono::milliseconds(100)); // the clock's grain
        }
        EXPECT_LT(took, timeout + LoadMargin);
        PrinterStopCommand();
    }
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
}

// The end of a print command waits for the command to finish, but a stop
// (Ctrl-C, an ending signal) or the operator's Esc ends the wait and the
// command within a fifth of a second.
TEST_F(PrinterPortTest, TheEndOfACommandAnswersAStopAtOnce) {
    const std::string marker = dir + "/still-running";
    for (bool byOperator : {false, true}) {
        SCOPED_TRACE(byOperator);
        ASSERT_TRUE(PrinterOpenAtStartUp("|cat >/dev/null; sleep 20; touch '" + marker + "'"));
        ASSERT_TRUE(PrinterWrite("side\r\n\f"));
        if (byOperator)
            SetPrinterWaitAbandon([] { return true; });
        else
            SignalBreak();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(PrinterEndCommand());
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(200) + LoadMargin);
        EXPECT_FALSE(PrinterCommandRunning());
        SetPrinterWaitAbandon(nullptr);
        if (!byOperator) {
            EXPECT_THROW(CheckPendingStop(), HaltCalled);
        }
    }
    EXPECT_FALSE(Exists(marker));
}

TEST_F(PrinterPortTest, RetriedWriteSendsOnlyWhatHadNotGoneOut) {
    std::string out = dir + "/out.prn";
    ASSERT_TRUE(PrinterOpenAtStartUp(out));
    ASSERT_TRUE(PrinterWrite("head|"));
    // A file size limit stands in for a device that takes part of a line.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::string line = "0123456789abcdef\r\n";
    EXPECT_FALSE(PrinterWrite(line));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadAll(out).size(), 10u);
    EXPECT_TRUE(PrinterWrite(line));
    EXPECT_TRUE(PrinterWrite("next"));
    PrinterClose();
    EXPECT_EQ(ReadAll(out), "head|" + line + "next");
}

TEST_F(PrinterPortTest, FaultSeamFailsTheChosenWrites) {
    struct Case {
        int nth, count;
        std::string pattern; // of six writes, F for a failure
    };
    const Case cases[] = {{1, 1, "F....."}, {3, 1, "..F..."}, {2, 2, ".FF..."}, {4, -1, "...FFF"}};
    for (const Case &c : cases) {
        std::string out = dir + "/seam.prn";
        ASSERT_TRUE(PrinterOpenAtStartUp(out));
        PrinterFailWrites(c.nth, c.count);
        std::string got, expectFile;
        for (int w = 0; w < 6; ++w) {
            bool ok = PrinterWrite(std::string(1, static_cast<char>('a' + w)));
            got += ok ? '.' : 'F';
            if (ok) expectFile += static_cast<char>('a' + w);
        }
        PrinterClose();
        EXPECT_EQ(got, c.pattern) << c.nth << "," << c.count;
        EXPECT_EQ(ReadAll(out), expectFile) << "a failed write writes nothing";
    }
}

} // namespace

// The options go with the port, not with the caller's record: the
// destination chooser opens it again with a copy of its own that is gone
// when it returns.
TEST_F(PrinterPortTest, KeepsTheOptionsItWasOpenedWith) {
    {
        PrintOptionsRec asked;
        asked.bookletPages = 8;
        asked.fontFamily = "Liberation Mono";
        ASSERT_TRUE(PrinterOpenAtStartUp(dir + "/out.prn", asked));
    }
    EXPECT_EQ(PrinterOptions().bookletPages, 8);
    EXPECT_EQ(PrinterOptions().fontFamily, "Liberation Mono");
    ASSERT_TRUE(PrinterOpenAtStartUp(dir + "/out.prn", PrinterOptions()));
    EXPECT_EQ(PrinterOptions().fontFamily, "Liberation Mono");
    ASSERT_TRUE(PrinterOpenAtStartUp(dir + "/out.prn"));
    EXPECT_EQ(PrinterOptions().bookletPages, 40);
}
