// The real binary in tmux without a display: " Просмотр " shows the pages in
// the terminal's cells, leafs with PgDn, shows a whole page where there is
// room, and Esc leaves the view whatever the window's size.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "base/cp866.h"
#include "base/text_cells.h"
#include "support/end_to_end.h"
#include "support/processes.h"
#include "support/tmux.h"

namespace {

constexpr const char *Farewell = "Thank you for using this program!";

class TextViewEndToEnd : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        // No display, as over SSH or on a console: no window to open.
        s.shellBefore = "unset DISPLAY WAYLAND_DISPLAY; ";
    }
    // Two pages of 53 lines, "Лист p, строка k", started at the menu bar.
    void StartWithText(int cols, int rows) {
        ASSERT_TRUE(TmuxStart(s, "BOOK.TXT", cols, rows));
        std::ofstream out(s.workDir + "/BOOK.TXT", std::ios::binary);
        for (int p = 1; p <= 2; ++p)
            for (int k = 1; k <= 53; ++k)
                out << "Лист "_cp << p << ", строка "_cp << k << "\r\n";
        out.close();
        // The text is written while the About box waits; it is loaded after it.
        ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    }
    // " Текст ", down to " Просмотр ": two entries down only when it is enabled.
    void OpenView() {
        TmuxSendKeys(s, {"Right", "Down", "Down", "Down", "Enter"});
        ASSERT_TRUE(TmuxWaitFor(s, "Страница 1")) << TmuxCapture(s);
    }
    // A row of the pane that ends with text (tmux drops the blanks after it).
    bool RowEndsWith(const std::string &text, int timeoutMs = 5000) {
        return WaitUntil(
            [&] {
                for (const std::string &row : TmuxRows(s)) {
                    const std::size_t end = row.find_last_not_of(' ');
                    if (end != std::string::npos && end + 1 >= text.size() &&
                        row.compare(end + 1 - text.size(), text.size(), text) == 0)
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    // Esc on the bar ends the program; a submenu still open takes one more.
    void LeaveProgram() {
        TmuxSendKeys(s, {"Escape"});
        if (TmuxExitCode(s, 1000) < 0) TmuxSendKeys(s, {"Escape"});
        EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
        EXPECT_TRUE(TmuxWaitFor(s, Farewell)) << TmuxCapture(s);
    }
};

TEST_F(TextViewEndToEnd, LeafsInAnOrdinaryTerminalAndGoesBackToTheMenu) {
    StartWithText(80, 25);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           2")) << TmuxCapture(s);
    OpenView();
    EXPECT_TRUE(RowEndsWith("Лист 1, строка 1")) << TmuxCapture(s);
    EXPECT_EQ(TmuxCapture(s).find("Найдено страниц"), std::string::npos) << "the view is on top";
    TmuxSendKeys(s, {"PageDown"});
    ASSERT_TRUE(TmuxWaitFor(s, "Страница 2")) << TmuxCapture(s);
    EXPECT_TRUE(RowEndsWith("Лист 2, строка 1")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           2")) << TmuxCapture(s);
    EXPECT_EQ(TmuxCapture(s).find("Лист 2"), std::string::npos) << TmuxCapture(s);
    LeaveProgram();
}

TEST_F(TextViewEndToEnd, WholePageWithRoomAndEscWhenTheWindowShrinks) {
    StartWithText(120, 65);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           2")) << TmuxCapture(s);
    OpenView();
    EXPECT_TRUE(RowEndsWith("Лист 1, строка 1")) << TmuxCapture(s);
    EXPECT_TRUE(RowEndsWith("Лист 1, строка 53")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Page 1")) << "the running foot";

    TmuxResize(s, 60, 20);
    ASSERT_TRUE(TmuxWaitGone(s, "Лист 1, строка 53")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitFor(s, "Увеличьте окно терминала до 80×25")) << TmuxCapture(s);
    TmuxResize(s, 80, 25);
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           2")) << TmuxCapture(s);
    EXPECT_EQ(TmuxCapture(s).find("Лист 1"), std::string::npos) << TmuxCapture(s);
    LeaveProgram();
}

// A Greek text shows its Greek words in the terminal, and a line of
// ideographs lines up with a line of Latin letters of as many cells.
TEST_F(TextViewEndToEnd, OtherScriptsInTheTerminalsCellsWideOnesInTwo) {
    ASSERT_TRUE(TmuxStart(s, "GREEK.TXT", 120, 65));
    std::ofstream out(s.workDir + "/GREEK.TXT", std::ios::binary);
    out << "Η γλώσσα είναι το σπίτι του ανθρώπου.\n"
        << "中文字符每个占两格|\n"  // 9 ideographs, 18 cells
        << "------------------|\n"; // 18 letters
    out.close();
    ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           1")) << TmuxCapture(s);
    OpenView();
    ASSERT_TRUE(TmuxWaitFor(s, "Η γλώσσα είναι το σπίτι του ανθρώπου.")) << TmuxCapture(s);
    // The cell of the bar after each line, as the terminal shows it.
    auto barCell = [&](const std::string &start) {
        for (const std::string &row : TmuxRows(s)) {
            const std::size_t at = row.find(start);
            if (at == std::string::npos) continue;
            const std::size_t bar = row.find('|', at);
            return bar == std::string::npos ? std::size_t(0) : TextCells(row.substr(0, bar));
        }
        return std::size_t(0);
    };
    const std::size_t wide = barCell("中文字符"), narrow = barCell("------");
    EXPECT_GT(wide, 0u) << TmuxCapture(s);
    EXPECT_EQ(wide, narrow) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           1")) << TmuxCapture(s);
    LeaveProgram();
}

} // namespace
