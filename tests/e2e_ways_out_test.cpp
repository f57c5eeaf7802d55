// Every way out of the real binary, each from the middle of some work with
// a text loaded: Esc on the bar, " Конец ", Ctrl-C in a dialog, SIGTERM at
// the print prompt, SIGHUP in the file list, and a crash at an error box.
// Each time the shell gets its terminal modes back, the page store is gone
// and the right last line and exit code come out.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/end_to_end.h"
#include "support/tmux.h"

namespace {

constexpr const char *Farewell = "Thank you for using this program!";
constexpr const char *InternalError = "Internal error, call for Tobrin Works!";
constexpr const char *PageStoreName = "PAMFLEXP.$@$";

struct WayOut {
    const char *name;
    bool loadText;                  // the text on the command line, else a missing file
    std::vector<std::string> keys;  // to get into the work
    const char *shown;              // what the work shows once there
    std::vector<std::string> leave; // keys that end the program, or
    int signal;                     // a signal sent to it
    int code;
    const char *line; // the last line, or none after a crash
};

class WaysOut : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        std::ofstream text(texts + "/book.txt", std::ios::binary);
        for (int i = 1; i <= 9 * 53; ++i)
            text << "Line " << i << "\r\n";
    }
    // A tmux key name, or a letter typed as it is (the Cyrillic hot letters).
    void Press(const std::string &key) {
        if (static_cast<unsigned char>(key[0]) >= 0x80)
            TmuxType(s, key);
        else
            TmuxSendKeys(s, {key});
    }
};

TEST_F(WaysOut, EveryEndRestoresTheTerminalAndRemovesTheStore) {
    const WayOut ways[] = {
        {"Esc on the bar", true, {}, "Информация", {"Escape"}, 0, 0, Farewell},
        {"Конец", true, {}, "Информация", {"к"}, 0, 0, Farewell},
        {"Ctrl-C in the modes dialog",
         true,
         {"р", "Enter"},
         "Строк на странице",
         {"C-c"},
         0,
         255,
         InternalError},
        {"SIGTERM at the print prompt",
         true,
         {"т", "Down", "Enter", "Enter"},
         "Печатаются страницы 1 и 12",
         {},
         SIGTERM,
         128 + SIGTERM,
         InternalError},
        {"SIGHUP in the file list",
         true,
         {"т", "Enter", "Enter"},
         "Каталог",
         {},
         SIGHUP,
         128 + SIGHUP,
         InternalError},
        {"a crash at an error box",
         false,
         {},
         "Не могу открыть файл",
         {},
         SIGSEGV,
         128 + SIGSEGV,
         nullptr},
    };
    for (const WayOut &w : ways) {
        SCOPED_TRACE(w.name);
        const std::string file = w.loadText ? texts + "/book.txt" : texts + "/missing.txt";
        s.shellBefore = "printf 'note\\r\\n' > NOTE.TXT; "; // something for the file list
        ASSERT_TRUE(TmuxStart(s, "--printer=OUT.PRN '" + file + "'"));
        ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
        TmuxSendKeys(s, {"Enter"});
        if (w.loadText) {
            ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
        }
        for (const std::string &k : w.keys)
            Press(k);
        if (w.shown) {
            ASSERT_TRUE(TmuxWaitFor(s, w.shown)) << TmuxCapture(s);
        }
        ASSERT_TRUE(std::filesystem::exists(s.workDir + "/" + PageStoreName));

        if (w.signal) {
            const int pid = TmuxProgramPid(s);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(kill(pid, w.signal), 0);
        } else {
            for (const std::string &k : w.leave)
                Press(k);
        }

        EXPECT_EQ(TmuxExitCode(s), w.code) << TmuxCapture(s);
        const std::string before = TmuxSttyBefore(s);
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(TmuxSttyAfter(s), before);
        EXPECT_FALSE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
        const std::string pane = TmuxCapture(s);
        if (w.line) {
            EXPECT_TRUE(TmuxWaitFor(s, w.line)) << pane;
            const char *other = w.line == Farewell ? InternalError : Farewell;
            EXPECT_EQ(TmuxCapture(s).find(other), std::string::npos) << pane;
        } else {
            EXPECT_EQ(pane.find(Farewell), std::string::npos) << pane;
            EXPECT_EQ(pane.find(InternalError), std::string::npos) << pane;
        }
        // The program's screen is gone: no desktop, no window stays behind.
        EXPECT_EQ(TmuxCapture(s).find("░░░░"), std::string::npos) << TmuxCapture(s);
        TmuxKill(s);
    }
}

} // namespace
