// The load command in the real binary, as a user meets it in an 80 x 25
// tmux pane: the drive prompt, the file list, a refused binary file, and a
// working directory with nothing to list.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/end_to_end.h"
#include "support/tmux.h"

namespace {

class LoadCommandEndToEnd : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(TmuxStartAtMenu(s)) << TmuxCapture(s);
    }

    void Text(const std::string &name, int lines) {
        std::ofstream out(s.workDir + "/" + name, std::ios::binary);
        for (int i = 1; i <= lines; ++i)
            out << "line " << i << "\r\n";
    }
    // " Текст ", " Загрузить ": the drive question.
    void OpenPrompt(bool fromBar) {
        if (fromBar) TmuxSendKeys(s, {"Right"});
        TmuxSendKeys(s, {"Down", "Enter"});
        ASSERT_TRUE(TmuxWaitFor(s, "С какого диска читать C")) << TmuxCapture(s);
    }
};

TEST_F(LoadCommandEndToEnd, ChooseLoadRefuseAndEscape) {
    Text("old.txt", 3);
    Text("Длинный файл.txt", 60); // two pages of 53 lines
    Text("prog.exe", 1);
    OpenPrompt(true);
    TmuxType(s, "c");
    ASSERT_TRUE(TmuxWaitFor(s, "ДЛИННЫ~1.TXT")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Каталог"));
    TmuxSendKeys(s, {"End", "Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Прочитан файл             ДЛИННЫ~1.TXT")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Найдено страниц           2")) << TmuxCapture(s);

    // A binary file is refused and the text stays.
    OpenPrompt(false);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "PROG.EXE")) << TmuxCapture(s);
    TmuxType(s, "p");
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Двоичные файлы не обрабатываются")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Space"});
    ASSERT_TRUE(TmuxWaitGone(s, "Двоичные файлы")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Прочитан файл             ДЛИННЫ~1.TXT")) << TmuxCapture(s);

    // Esc at the prompt leaves everything as it was.
    OpenPrompt(false);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitGone(s, "С какого диска")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Прочитан файл             ДЛИННЫ~1.TXT")) << TmuxCapture(s);

    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}

TEST_F(LoadCommandEndToEnd, EmptyWorkingDirectoryIsAnEmptyDisk) {
    // Only the page store and the driver's dot files are there, all hidden.
    OpenPrompt(true);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Диск пуст")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Диск пуст")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}

} // namespace
