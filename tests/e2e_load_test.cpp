// The real binary loading the text named on its command line: the panel's
// counts, names in DOS form, a file that cannot be opened, and the page
// store's file at start-up and after a crash.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/cp866.h"
#include "support/end_to_end.h"
#include "support/tmux.h"

namespace {

constexpr const char *PageStoreName = "PAMFLEXP.$@$";

// pages x 53 lines of CP866 text with tabs.
void WriteText(const std::string &path, int pages) {
    std::string text;
    for (int i = 1; i <= pages * 53; ++i)
        text += "Строка "_cp + std::to_string(i) + "\tтекст\r\n"_cp;
    std::ofstream(path, std::ios::binary) << text;
}

class LoadEndToEnd : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directory(texts + "/docs");
    }
    // Starts with args and gets past the About box.
    void StartPastAbout(const std::string &args) {
        ASSERT_TRUE(TmuxStart(s, args));
        ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
        TmuxSendKeys(s, {"Enter"});
    }
};

TEST_F(LoadEndToEnd, PanelShowsTheNameAndTheCounts) {
    struct Case {
        int pages;
        const char *name, *shown, *pages_, *blank, *booklets;
    } cases[] = {
        {41, "docs/book of 41.txt", "BOOKOF~1.TXT", "41", "3", "2"},
        {40, "docs/forty.txt", "FORTY.TXT", "40", "0", "1"},
        {905, "docs/long.txt", "LONG.TXT", "900", "0", "23"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = texts + "/" + c.name;
        WriteText(path, c.pages);
        StartPastAbout("'" + path + "'");
        if (c.pages > 900) {
            // The pages that fit are loaded, and the user is told the rest is not.
            ASSERT_TRUE(TmuxWaitFor(s, "Загружены только первые 900 страниц")) << TmuxCapture(s);
            TmuxSendKeys(s, {"Enter"});
        }
        ASSERT_TRUE(TmuxWaitFor(s, "Прочитан файл")) << TmuxCapture(s);
        const auto rows = TmuxRows(s);
        auto field = [&](int row) {
            std::string r = rows[row - 1];
            std::size_t at = r.find("║ ");
            return r.substr(at);
        };
        EXPECT_NE(field(17).find(c.shown), std::string::npos) << field(17);
        EXPECT_EQ(field(17).find("DOCS"), std::string::npos) << "no directory: " << field(17);
        EXPECT_NE(field(18).find(std::string("  ") + c.pages_ + " "), std::string::npos)
            << field(18);
        EXPECT_NE(field(19).find(std::string("  ") + c.blank + " "), std::string::npos)
            << field(19);
        EXPECT_NE(field(20).find(std::string("  ") + c.booklets + " "), std::string::npos)
            << field(20);
        EXPECT_TRUE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
        TmuxSendKeys(s, {"Escape"});
        EXPECT_EQ(TmuxExitCode(s), 0);
        EXPECT_FALSE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
        TmuxKill(s);
    }
}

TEST_F(LoadEndToEnd, MissingFileIsReportedAndLeavesNoPanel) {
    StartPastAbout("'" + texts + "/docs/missing.txt'");
    ASSERT_TRUE(TmuxWaitFor(s, "Не могу открыть файл")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Не могу открыть файл")) << TmuxCapture(s);
    EXPECT_EQ(TmuxCapture(s).find("Прочитан файл"), std::string::npos) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0);
}

TEST_F(LoadEndToEnd, StoreThatCannotBeMadeEndsAtStartUp) {
    // The command substitution runs in the pane's working directory before
    // the program starts and expands to nothing: a left-over that is a
    // directory with a file in it cannot be removed.
    ASSERT_TRUE(TmuxStart(s, "$(mkdir -p 'PAMFLEXP.$@$/x')"));
    ASSERT_TRUE(
        TmuxWaitFor(s, "Не могу создать временный файл. Нажмите любую клавишу для выхода в DOS."))
        << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    EXPECT_EQ(TmuxExitCode(s), 1);
    EXPECT_TRUE(TmuxWaitFor(s, "Internal error, call for Tobrin Works!")) << TmuxCapture(s);
    EXPECT_TRUE(std::filesystem::is_directory(s.workDir + "/" + PageStoreName))
        << "what was not ours stays";
}

TEST_F(LoadEndToEnd, CrashRemovesThePageStore) {
    StartPastAbout("");
    ASSERT_TRUE(TmuxWaitGone(s, "Pamflex Printing"));
    ASSERT_TRUE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
    const int pid = TmuxProgramPid(s);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSEGV), 0);
    EXPECT_EQ(TmuxExitCode(s), 128 + SIGSEGV);
    EXPECT_FALSE(std::filesystem::exists(s.workDir + "/" + PageStoreName));
}

} // namespace
