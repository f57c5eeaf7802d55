// The real binary in an 80 x 25 tmux pane: start-up, the About box, the menu
// bar, and every way out giving the shell its terminal back.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/end_to_end.h"
#include "support/tmux.h"

namespace {

constexpr const char *Farewell = "Thank you for using this program!";
constexpr const char *InternalError = "Internal error, call for Tobrin Works!";
constexpr const char *PageStoreName = "PAMFLEXP.$@$";

class EndToEnd : public EndToEndTest {
  protected:
    // Starts the program and waits for the About box.
    void StartToAbout(int cols = 80, int rows = 25) {
        ASSERT_TRUE(TmuxStart(s, "", cols, rows));
        ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    }

    // The program has ended with code, the line is on the shell's screen and
    // the terminal modes are as they were before it started.
    void ExpectEnd(int code, const std::string &line) {
        EXPECT_EQ(TmuxExitCode(s), code) << TmuxCapture(s);
        EXPECT_TRUE(TmuxWaitFor(s, line)) << TmuxCapture(s);
        const std::string before = TmuxSttyBefore(s);
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(TmuxSttyAfter(s), before);
        EXPECT_FALSE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
        // The program's screen is gone: the desktop does not stay behind.
        EXPECT_EQ(TmuxCapture(s).find("░░░░"), std::string::npos) << TmuxCapture(s);
    }
};

TEST_F(EndToEnd, AboutBoxThenMenuThenEscSaysFarewell) {
    StartToAbout();
    const auto rows = TmuxRows(s);
    ASSERT_GE(rows.size(), 25u);
    // The About lines centred in the box (20,7)-(59,17), on the shaded desktop.
    EXPECT_NE(rows[8].find("Pamflex Printing"), std::string::npos);
    EXPECT_NE(rows[10].find("Mini-book printing utility"), std::string::npos);
    EXPECT_NE(rows[12].find("Version 1.1"), std::string::npos);
    EXPECT_NE(rows[14].find("Tobrin Works"), std::string::npos);
    EXPECT_EQ(rows[6].rfind("░░░░░░░░░░░░░░░░░░░╔", 0), 0u) << rows[6];
    EXPECT_TRUE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
    // Colours arrive: the About text is black on light grey, the desktop blue.
    const std::string coloured = TmuxCapture(s, true);
    EXPECT_NE(coloured.find("\x1b[38;5;16m"), std::string::npos);
    EXPECT_NE(coloured.find("48;5;248m"), std::string::npos);
    EXPECT_NE(coloured.find("48;5;19m"), std::string::npos);

    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Pamflex Printing")) << TmuxCapture(s);
    EXPECT_NE(TmuxRows(s)[24].find("Информация о программе"), std::string::npos);

    TmuxSendKeys(s, {"Escape"});
    ExpectEnd(0, Farewell);
}

TEST_F(EndToEnd, CyrillicHotLetterAndArrowsReachTheMenu) {
    StartToAbout();
    TmuxSendKeys(s, {"Space"});
    ASSERT_TRUE(TmuxWaitGone(s, "Pamflex Printing"));
    // UTF-8 typed in the terminal arrives as the CP866 hot letter.
    TmuxType(s, "т");
    ASSERT_TRUE(TmuxWaitFor(s, "Загрузить")) << TmuxCapture(s);
    // The pulled-down submenu follows the bar.
    TmuxSendKeys(s, {"Right"});
    ASSERT_TRUE(TmuxWaitFor(s, "Записать режимы")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Right"});
    ASSERT_TRUE(TmuxWaitGone(s, "Записать режимы")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ExpectEnd(0, Farewell);
}

// Alt with a letter, as DOS users open a menu: the terminal sends Esc and
// the letter, which is no Esc that ends the program at the bar.
TEST_F(EndToEnd, AltWithALetterLeavesTheProgramRunning) {
    StartToAbout();
    TmuxSendKeys(s, {"Space"});
    ASSERT_TRUE(TmuxWaitGone(s, "Pamflex Printing"));
    for (const char *key : {"M-т", "M-Р", "M-К", "M-x"}) {
        SCOPED_TRACE(key);
        TmuxSendKeys(s, {key});
        TmuxType(s, "т"); // the hot letter still reaches the menu afterwards
        ASSERT_TRUE(TmuxWaitFor(s, "Загрузить")) << TmuxCapture(s);
        TmuxSendKeys(s, {"Escape"});
        ASSERT_TRUE(TmuxWaitGone(s, "Загрузить")) << TmuxCapture(s);
    }
    TmuxSendKeys(s, {"Escape"});
    ExpectEnd(0, Farewell);
}

TEST_F(EndToEnd, CtrlCEndsWithTheInternalErrorLine) {
    StartToAbout();
    TmuxSendKeys(s, {"C-c"});
    ExpectEnd(255, InternalError);
}

TEST_F(EndToEnd, SignalsEndThroughTheExitHandler) {
    struct Case {
        int sig, code;
    } cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sig);
        StartToAbout();
        const int pid = TmuxProgramPid(s);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.sig), 0);
        ExpectEnd(c.code, InternalError);
        TmuxKill(s);
    }
}

TEST_F(EndToEnd, CrashStillRestoresTheTerminal) {
    StartToAbout();
    const int pid = TmuxProgramPid(s);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    EXPECT_EQ(TmuxExitCode(s), 128 + SIGSEGV);
    EXPECT_EQ(TmuxSttyAfter(s), TmuxSttyBefore(s));
    EXPECT_EQ(TmuxCapture(s).find("░░░░"), std::string::npos) << TmuxCapture(s);
    EXPECT_FALSE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
}

TEST_F(EndToEnd, SmallPaneAsksToEnlargeAndWaits) {
    ASSERT_TRUE(TmuxStart(s, "", 70, 20));
    ASSERT_TRUE(TmuxWaitFor(s, "Увеличьте окно терминала до 80×25")) << TmuxCapture(s);
    // Keys pressed at the request do not reach the program.
    TmuxSendKeys(s, {"Enter"});
    TmuxResize(s, 120, 40);
    ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Pamflex Printing")) << TmuxCapture(s);
    // The 80 x 25 in the middle, rows 8 to 32 and columns 21 to 100; around
    // it the desktop's colour, the same blue as under the desktop's pattern.
    const auto rows = TmuxRows(s);
    ASSERT_GE(rows.size(), 40u);
    EXPECT_EQ(rows[7].find(" PF "), 20u + 2) << rows[7];
    EXPECT_EQ(rows[6].find_first_not_of(' '), std::string::npos) << rows[6];
    EXPECT_EQ(rows[8].substr(0, 20), std::string(20, ' ')) << rows[8];
    EXPECT_EQ(rows[8].find("░"), 20u) << rows[8];
    const std::string coloured = TmuxCapture(s, true);
    const std::size_t pattern = coloured.find("░");
    ASSERT_NE(pattern, std::string::npos);
    const std::size_t sgr = coloured.rfind("\x1b[", pattern);
    const std::string desktop = coloured.substr(sgr, coloured.find('m', sgr) + 1 - sgr);
    EXPECT_NE(desktop.find("48;"), std::string::npos) << desktop;
    EXPECT_NE(coloured.substr(0, coloured.find('\n')).find(desktop), std::string::npos)
        << "the first row is in the desktop's colour";
    TmuxSendKeys(s, {"Escape"});
    ExpectEnd(0, Farewell);
}

} // namespace
