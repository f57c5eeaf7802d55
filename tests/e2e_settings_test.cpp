// The modes dialog and saving the modes in the real binary, as a user meets
// them in an 80 x 25 tmux pane.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/end_to_end.h"
#include "support/processes.h"
#include "support/tmux.h"

namespace {

class SettingsEndToEnd : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(TmuxStartAtMenu(s)) << TmuxCapture(s);
    }

    // From the bar as the program starts; after a command of the menu the
    // bar stays on its entry.
    void OpenModesMenu(bool fromStart) {
        if (fromStart) TmuxSendKeys(s, {"Right", "Right"});
        TmuxSendKeys(s, {"Enter"});
        ASSERT_TRUE(TmuxWaitFor(s, "Записать режимы")) << TmuxCapture(s);
    }
    void OpenDialog(bool fromStart) {
        OpenModesMenu(fromStart);
        TmuxSendKeys(s, {"Enter"});
        ASSERT_TRUE(TmuxWaitFor(s, "Строк на странице")) << TmuxCapture(s);
    }

    std::vector<unsigned char> WaitForFile(const std::string &name, std::size_t size) {
        const std::string path = s.workDir + "/" + name;
        WaitUntil([&] {
            std::error_code ec;
            return std::filesystem::file_size(path, ec) == size && !ec;
        });
        std::ifstream f(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    }
};

} // namespace

TEST_F(SettingsEndToEnd, ChangedModesAreSavedAndEscUndoesChanges) {
    OpenDialog(true);
    std::vector<std::string> rows = TmuxRows(s);
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[4].rfind("░░░░░╔", 0), 0u) << rows[4];
    EXPECT_NE(rows[4].find(" Режимы "), std::string::npos);
    EXPECT_NE(rows[6].find("Строк на странице 53       [X] Нумеровать страницы"), std::string::npos)
        << rows[6];
    EXPECT_NE(rows[10].find("╟──"), std::string::npos);
    EXPECT_NE(rows[10].find(" Колонтитул ─"), std::string::npos);
    EXPECT_NE(rows[12].find("Колонтитул Page ►"), std::string::npos) << rows[12];
    EXPECT_NE(rows[18].find("(•) По центру"), std::string::npos) << rows[18];
    // The values stand in white on black.
    EXPECT_NE(TmuxCapture(s, true).find("48;5;16m53 "), std::string::npos);

    // Change the lines, the head text (with the page-number mark) and a box,
    // then leave with Esc: nothing of it stays.
    TmuxType(s, "30");
    TmuxSendKeys(s, {"Tab", "Space"});
    ASSERT_TRUE(TmuxWaitFor(s, "[ ] Нумеровать")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitGone(s, "Строк на странице")) << TmuxCapture(s);
    OpenDialog(false);
    EXPECT_NE(TmuxCapture(s).find("Строк на странице 53       [X]"), std::string::npos)
        << TmuxCapture(s);

    // The same with Enter, then " Записать режимы ".
    TmuxType(s, "30");
    TmuxSendKeys(s, {"Tab", "Tab", "End", "C-p", "C-p"});
    TmuxType(s, " Ёж");
    ASSERT_TRUE(TmuxWaitFor(s, "Page ►► Ёж")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Строк на странице")) << TmuxCapture(s);
    OpenModesMenu(false);
    TmuxSendKeys(s, {"Down", "Enter"});
    std::vector<unsigned char> file = WaitForFile("PFBK.SET", 187);
    ASSERT_EQ(file.size(), 187u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 43),
              "Pamflex Printing settings file, version 1.1");
    EXPECT_EQ(file[58 + 124], 30) << "lines per page";
    const std::vector<unsigned char> head(file.begin() + 61, file.begin() + 61 + 10);
    EXPECT_EQ(head,
              (std::vector<unsigned char>{10, 'P', 'a', 'g', 'e', ' ', 0x10, 0x10, ' ', 0xF0}));
    EXPECT_EQ(file[58 + 3 + 1 + 9], 0xA6) << "ж in CP866";

    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}
