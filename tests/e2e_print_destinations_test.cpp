// The real binary printing where people print today: into a PDF from the
// menu, read back while the program runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/tmux.h"

namespace {

std::string Shell(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    pclose(p);
    return out;
}

int PdfPages(const std::string &pdf) {
    const std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class PrintDestinations : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/pfbk-dest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        texts = tmpl;
        std::ofstream text(texts + "/book.txt", std::ios::binary);
        for (int i = 1; i <= 4 * 53; ++i) // four pages: two sides
            text << "Line " << i << "\r\n";
    }
    void TearDown() override {
        TmuxKill(s);
        std::error_code ec;
        std::filesystem::remove_all(texts, ec);
    }
    std::string texts;
    TmuxSession s;
};

// Print all, twice, into a PDF: one prompt each time, and after each the
// file is a whole PDF of every side so far, while the program still runs.
TEST_F(PrintDestinations, APdfIsCompleteAfterEachPrintCommandWithOnePromptEach) {
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=book.pdf '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    const std::string pdf = s.workDir + "/book.pdf";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TmuxType(s, "т");
        if (round == 1) TmuxSendKeys(s, {"Down"}); // the menu keeps its place after that
        TmuxSendKeys(s, {"Enter", "Enter"});
        ASSERT_TRUE(TmuxWaitFor(s, "Печатаются страницы 1 и 4")) << TmuxCapture(s);
        ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
        TmuxSendKeys(s, {"Enter"});
        // Side 2 asks nothing: the command is back at the menu by itself.
        ASSERT_TRUE(TmuxWaitGone(s, "Печатаются страницы")) << TmuxCapture(s);
        EXPECT_EQ(PdfPages(pdf), 2 * round);
        EXPECT_NE(Shell("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream"),
                  std::string::npos);
        EXPECT_GT(TmuxProgramPid(s), 0);
    }
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_EQ(PdfPages(pdf), 4);
}

} // namespace
