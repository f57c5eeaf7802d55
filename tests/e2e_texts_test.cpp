// A text as Linux users have it, in the real binary: a UTF-8 text with LF
// ends loads, says what it was converted from, is cut again when the lines
// per page change, and prints every line once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "settings/settings.h"
#include "support/end_to_end.h"
#include "support/sample_texts.h"
#include "support/tmux.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so a missing stream shows up
// only in the comparison made with the result.
std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class TextsEndToEnd : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        // A skip in the base SetUp returns from that call alone; without this check the text would
        // still be written for a test that does not run.
        if (IsSkipped()) return;
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before the program starts.
        std::ofstream(texts + "/book.txt", std::ios::binary) << SampleUtf8();
    }
    // What --print=all gives for the text with the lines per page set.
    std::string Reference(int lines) {
        // Each count has its own directory, such as ref40 and ref53, so one call's settings and
        // stream never mix with another's.
        const std::string dir = texts + "/ref" + std::to_string(lines);
        std::filesystem::create_directory(dir);
        SetDefaultSettings();
        Settings.LinesPerPage = static_cast<std::uint8_t>(lines);
        std::uint8_t bytes[SettingsFileSize];
        BuildSettingsFile(Settings, bytes);
        std::ofstream(dir + "/PFBK.SET", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes), sizeof bytes);
        // The change of directory comes first: it makes PFBK.SET and ref.prn local to this run and
        // puts the text one level up.
        const std::string cmd = "cd '" + dir +
                                "' && '" PFBK_BINARY
                                "' --print=all --printer=ref.prn ../book.txt 2>/dev/null";
        // The ASSERT macros need a function that returns void, so a failed run is recorded here
        // and the method still returns what it finds.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return Slurp(dir + "/ref.prn");
    }
    // Rows count from 1, so row 17 is index 16; the index is not checked, and the row must be on
    // the captured screen.
    std::string PanelRow(int row) { return TmuxRows(s)[static_cast<std::size_t>(row - 1)]; }
};

TEST_F(TextsEndToEnd, Utf8TextLoadsAndIsCutAgainForNewLinesPerPage) {
    ASSERT_TRUE(TmuxStart(s, "--printer=OUT.PRN '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Из UTF-8; без места в CP866: 0")) << TmuxCapture(s);
    EXPECT_NE(PanelRow(17).find("BOOK.TXT"), std::string::npos) << PanelRow(17);
    // The text makes three pages at 53 lines and again three at 40, so this count cannot show the
    // new cut; the printed stream has to.
    EXPECT_NE(PanelRow(18).find("  3 "), std::string::npos) << PanelRow(18);
    EXPECT_NE(PanelRow(21).find("║ Из UTF-8; без места в CP866: 0"), std::string::npos)
        << PanelRow(21);

    // 53 lines to a page, then 40: the text is read again, 3 pages of 40.
    TmuxType(s, "р");
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Строк на странице 53")) << TmuxCapture(s);
    TmuxType(s, "40");
    TmuxSendKeys(s, {"Enter"});
    // The next keys are meant for the menu, so the dialog must be gone before they are sent.
    ASSERT_TRUE(TmuxWaitGone(s, "Строк на странице")) << TmuxCapture(s);
    ASSERT_TRUE(TmuxWaitFor(s, "Из UTF-8; без места в CP866: 0")) << TmuxCapture(s);

    TmuxType(s, "т");
    TmuxSendKeys(s, {"Down", "Enter", "Enter"});
    // 3 pages and a blank one: one sheet, two sides.
    for (const char *side : {"Печатаются страницы 1 и 4", "Печатаются страницы 2 и 3"}) {
        // Waiting for a prompt to appear and then to go ties one Enter to one side, so a key
        // cannot answer the wrong prompt.
        ASSERT_TRUE(TmuxWaitFor(s, side)) << TmuxCapture(s);
        TmuxSendKeys(s, {"Enter"});
        ASSERT_TRUE(TmuxWaitGone(s, side)) << TmuxCapture(s);
    }
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitGone(s, "Печатать все")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    // The exit code is taken before OUT.PRN is read, so that the program has ended and its output
    // is complete.
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    const std::string printed = Slurp(s.workDir + "/OUT.PRN");
    EXPECT_TRUE(printed == Reference(40)) << "every line once, 40 to a page";
    // This guards the match above: two empty streams, or settings that had no effect, would make
    // both references equal and fail here.
    EXPECT_FALSE(printed == Reference(53));
}

TEST_F(TextsEndToEnd, LongLinesAreToldAndATextFromAPipeIsCutAgainForNewLinesPerPage) {
    // 30 paragraphs of three 99-letter words: three body lines each.
    std::string word;
    for (int i = 0; i < 99; ++i)
        word += "ж";
    std::ofstream text(texts + "/paragraphs.txt", std::ios::binary);
    for (int line = 0; line < 30; ++line)
        text << word << ' ' << word << ' ' << word << '\n';
    text.close();
    const std::string fifo = texts + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO to write blocks until a reader opens it, so cat runs in the background and
    // waits there for the program.
    const std::string writer = "cat '" + texts + "/paragraphs.txt' > '" + fifo + "' 2>/dev/null &";
    ASSERT_EQ(std::system(writer.c_str()), 0);
    // As `pfbk <(cat paragraphs.txt)` hands it over: a pipe behind /dev/fd.
    ASSERT_TRUE(TmuxStart(s, "/dev/fd/3 3<'" + fifo + "'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "перенесено: 30")) << TmuxCapture(s);
    EXPECT_NE(PanelRow(21).find("║ UTF-8; без места: 0; перенесено: 30"), std::string::npos)
        << PanelRow(21);
    // 90 body lines at 53 to a page fill one page and leave 37 for a second.
    EXPECT_NE(PanelRow(18).find("  2 "), std::string::npos) << PanelRow(18);

    TmuxType(s, "р");
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Строк на странице 53")) << TmuxCapture(s);
    TmuxType(s, "10");
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Строк на странице")) << TmuxCapture(s);
    // Read again from what came through the pipe: 90 body lines, 10 a page.
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц           9 ")) << TmuxCapture(s);
    // The count is of paragraphs, not of body lines, so it stays 30 whatever the page length.
    EXPECT_NE(PanelRow(21).find("перенесено: 30"), std::string::npos) << PanelRow(21);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}

TEST_F(TextsEndToEnd, TextOverTheStoreSaysThatOnlyThePagesThatFitAreLoaded) {
    std::ofstream text(texts + "/long.txt", std::ios::binary);
    // 106000 lines make 2000 full pages, well over the 900 that are kept.
    for (int line = 1; line <= 2000 * 53; ++line)
        text << "Строка " << line << "\n";
    text.close();
    ASSERT_TRUE(TmuxStart(s, "'" + texts + "/long.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Pamflex Printing")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Загружены только первые 900 страниц", 20000)) << TmuxCapture(s);
    // The message waits for a key, and the page count is looked for only after it is answered.
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Найдено страниц")) << TmuxCapture(s);
    EXPECT_NE(PanelRow(18).find("  900 "), std::string::npos) << PanelRow(18);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}

} // namespace
