// The real binary against what a careless user or a hostile neighbour may do
// to it: files it must leave alone, signals, limits and terminals it cannot
// draw on. Each time it ends through its exit handler or refuses cleanly.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/end_to_end.h"
#include "support/processes.h"
#include "support/tmux.h"

namespace {

constexpr const char *InternalError = "Internal error, call for Tobrin Works!";
constexpr const char *PageStoreName = "PAMFLEXP.$@$";

std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Hostile : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        // 300 pages: more than the page store keeps in memory.
        std::ofstream big(texts + "/big.txt", std::ios::binary);
        for (int i = 1; i <= 300 * 53; ++i)
            big << "Line " << i << " of a long text\r\n";
    }
    std::string File(const char *name) const { return s.workDir + "/" + name; }

    // Ended with code and the line, the terminal as before, no page store.
    void ExpectCleanEnd(int code, const char *line) {
        EXPECT_EQ(TmuxExitCode(s), code) << TmuxCapture(s);
        EXPECT_TRUE(TmuxWaitFor(s, line)) << TmuxCapture(s);
        EXPECT_EQ(TmuxSttyAfter(s), TmuxSttyBefore(s));
        EXPECT_FALSE(std::filesystem::exists(File(PageStoreName)));
        EXPECT_EQ(TmuxCapture(s).find("░░░░"), std::string::npos) << TmuxCapture(s);
    }
};

// A file destination is opened at the first write of a print: starting and
// leaving costs a text named there nothing.
TEST_F(Hostile, PrinterFileIsLeftAloneUntilSomethingIsPrinted) {
    s.shellBefore = "printf 'the text\\r\\n' > BOOK.TXT; ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=BOOK.TXT"));
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_EQ(Slurp(File("BOOK.TXT")), "the text\r\n");
}

// A file-size limit makes the page store's writes fail with their message
// instead of killing the program.
TEST_F(Hostile, FileSizeLimitIsAFailedWrite) {
    s.shellBefore = "ulimit -f 20; ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "'" + texts + "/big.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Ошибка записи во временный файл")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "ОШИБКА")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ExpectCleanEnd(0, "Thank you for using this program!");
}

// Every signal whose default would end the process quietly ends it through
// the exit handler; the two that only report a failed write are ignored.
TEST_F(Hostile, SignalsEndThroughTheExitHandlerOrAreIgnored) {
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGRTMIN + 3}) {
        SCOPED_TRACE(sig);
        ASSERT_TRUE(TmuxStartAtMenu(s));
        ASSERT_EQ(kill(TmuxProgramPid(s), sig), 0);
        ExpectCleanEnd(128 + sig, InternalError);
        TmuxKill(s);
    }
    ASSERT_TRUE(TmuxStartAtMenu(s));
    for (int sig : {SIGPIPE, SIGXFSZ})
        ASSERT_EQ(kill(TmuxProgramPid(s), sig), 0);
    EXPECT_EQ(TmuxExitCode(s, 500), -1) << TmuxCapture(s); // still running
    TmuxSendKeys(s, {"Escape"});
    ExpectCleanEnd(0, "Thank you for using this program!");
}

// A command that stops reading holds the print; a termination request ends
// the program within a second all the same, and the command's whole group
// with it, not only the shell that started it. A crash takes the group too.
TEST_F(Hostile, TerminationDuringAStuckPrintEndsTheCommandToo) {
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(sig);
        const std::string marker = "7" + std::to_string(sig) + "31";
        ASSERT_TRUE(
            TmuxStartAtMenu(s, "'--printer=|sleep " + marker + "' '" + texts + "/big.txt'"));
        ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
        TmuxType(s, "т");
        TmuxSendKeys(s, {"Down", "Enter", "Enter"});
        // Enter at every side until the command's pipe keeps a side and the
        // print stalls. Both are waited for as events: a loaded machine may take
        // seconds to offer a side, and that is no stall.
        const std::vector<std::string> command = {"sleep", marker};
        int sides = 0;
        bool stalled = false;
        for (int k = 1; k < 40 && !stalled; ++k) {
            const std::string label =
                "Печатаются страницы " + std::to_string(k) + " и " + std::to_string(301 - k);
            bool offered = false;
            WaitUntil(
                [&] {
                    stalled = k > 1 && InputPipeHolds(command);
                    const std::string screen = TmuxCapture(s);
                    offered = screen.find(label) != std::string::npos &&
                              screen.find("Enter - печать") != std::string::npos;
                    return offered || stalled;
                },
                30000);
            if (stalled) break;
            ASSERT_TRUE(offered) << "side " << k << " neither offered nor stuck\n"
                                 << TmuxCapture(s);
            TmuxSendKeys(s, {"Enter"});
            ++sides;
        }
        ASSERT_GE(sides, 1);
        ASSERT_TRUE(stalled) << "the print never stalled";
        ASSERT_TRUE(ProcessRuns(command));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(TmuxProgramPid(s), sig), 0);
        EXPECT_EQ(TmuxExitCode(s, 3000), 128 + sig) << TmuxCapture(s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, LoadMargin); // at once
        if (sig == SIGSEGV) {
            // A crash says nothing more, but still puts the terminal back
            // and takes the page store and the command with it.
            EXPECT_EQ(TmuxSttyAfter(s), TmuxSttyBefore(s));
            EXPECT_FALSE(std::filesystem::exists(File(PageStoreName)));
        } else {
            ExpectCleanEnd(128 + sig, InternalError);
        }
        // The program is gone; the command's end is waited for as an event.
        EXPECT_TRUE(WaitUntil([&] { return !ProcessRuns(command); }))
            << "the command outlived the program";
        TmuxKill(s);
    }
}

// A terminal that cannot place the cursor is refused at once, like one that
// is not known at all, and the shell keeps its modes.
TEST_F(Hostile, TerminalThatCannotPlaceTheCursorIsRefused) {
    for (const char *term : {"dumb", "pfbk-no-such-terminal"}) {
        SCOPED_TRACE(term);
        s.shellBefore = std::string("TERM=") + term + " ";
        ASSERT_TRUE(TmuxStart(s));
        EXPECT_EQ(TmuxExitCode(s), 1) << TmuxCapture(s);
        EXPECT_TRUE(TmuxWaitFor(s, std::string("терминал \"") + term +
                                       "\" не знаком или не умеет ставить курсор"))
            << TmuxCapture(s);
        EXPECT_EQ(TmuxSttyAfter(s), TmuxSttyBefore(s));
        EXPECT_FALSE(std::filesystem::exists(File(PageStoreName)));
        TmuxKill(s);
    }
}

// Too few descriptors to open the terminal's library or read its
// description is said as such, not taken for a terminal the program does not
// know.
TEST_F(Hostile, DescriptorLimitIsNoUnknownTerminal) {
    s.shellBefore = "prlimit --nofile=5 ";
    ASSERT_TRUE(TmuxStart(s, "", 120, 25)); // the reason on one line
    EXPECT_EQ(TmuxExitCode(s), 1) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "слишком много открытых")) << TmuxCapture(s);
    EXPECT_EQ(TmuxCapture(s).find("не знаком"), std::string::npos) << TmuxCapture(s);
    EXPECT_EQ(TmuxSttyAfter(s), TmuxSttyBefore(s));
}

// A fatal stop says which file and why, on the line under its message.
TEST_F(Hostile, FatalStopNamesTheFileAndTheReason) {
    // A left-over page store that is a directory with a file in it cannot
    // be removed.
    s.shellBefore = "mkdir -p 'PAMFLEXP.$@$/x'; ";
    ASSERT_TRUE(TmuxStart(s));
    ASSERT_TRUE(
        TmuxWaitFor(s, "Не могу создать временный файл. Нажмите любую клавишу для выхода в DOS."))
        << TmuxCapture(s);
    const std::string line = s.workDir + "/PAMFLEXP.$@$: это каталог";
    ASSERT_TRUE(TmuxWaitFor(s, line)) << TmuxCapture(s);
    const auto rows = TmuxRows(s);
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        if (rows[r].find("Не могу создать временный файл") != std::string::npos) {
            EXPECT_EQ(rows[r + 1].rfind(line, 0), 0u) << TmuxCapture(s);
        }
    }
    TmuxSendKeys(s, {"Enter"});
    EXPECT_EQ(TmuxExitCode(s), 1);

    // Without the screen: one line, as every message about a file.
    std::ofstream(File("BOOK.TXT")) << "the text\r\n";
    const std::string err = File("err.txt");
    const int rc = std::system(
        ("cd '" + s.workDir + "' && '" PFBK_BINARY "' --print=all --printer=out.prn BOOK.TXT 2>'" +
         err + "'")
            .c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_EQ(Slurp(err), "pfbk: " + s.workDir +
                              "/PAMFLEXP.$@$: Не могу создать временный файл (это каталог)\n");
}

// The cursor shape goes out with the screen, in order: it reaches the
// terminal while the program runs, and a held key never splits it into
// stray characters on the dialog or on the shell's screen afterwards.
TEST_F(Hostile, CursorShapeKeepsStepWithTheScreen) {
    ASSERT_TRUE(TmuxStartAtMenu(s));
    const std::string raw = File("output.raw");
    TmuxRecordOutput(s, raw);
    TmuxType(s, "р");
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Строк на странице")) << TmuxCapture(s);
    auto shapeSent = [&] {
        const std::string bytes = Slurp(raw);
        return bytes.find("\x1b[3 q") != std::string::npos ||
               bytes.find("\x1b[1 q") != std::string::npos;
    };
    EXPECT_TRUE(WaitUntil(shapeSent)) << "the cursor shape did not reach the terminal";
    // The dialog's five groups take turns, so the storm ends where it began
    // and the last Tab stands on the page-number check box. A Space there
    // clears the box once every key before it has been worked off: only
    // then can the pane tell whether a shape was split.
    ASSERT_TRUE(TmuxWaitFor(s, "[X] Нумеровать страницы")) << TmuxCapture(s);
    TmuxHoldKey(s, "Tab", 3000);
    TmuxSendKeys(s, {"Tab", "Space"});
    ASSERT_TRUE(TmuxWaitFor(s, "[ ] Нумеровать страницы", 30000)) << TmuxCapture(s);
    const std::string pane = TmuxCapture(s);
    EXPECT_EQ(pane.find('q'), std::string::npos) << pane;
    TmuxSendKeys(s, {"Escape", "Escape"});
    EXPECT_EQ(TmuxExitCode(s, 10000), 0) << TmuxCapture(s);
    ASSERT_TRUE(TmuxWaitFor(s, "Thank you for using this program!")) << TmuxCapture(s);
    for (const std::string &row : TmuxRows(s)) {
        if (row.find("Thank you") != std::string::npos) {
            EXPECT_EQ(row.rfind("Thank you for using this program!", 0), 0u) << TmuxCapture(s);
        }
    }
}

} // namespace
