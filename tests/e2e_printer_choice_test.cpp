// Choosing where to print from the screen, as a newcomer does: the chooser
// under " Режимы " with a private scheduler's queues or without any, the
// choice saved beside PFBK.SET for the next start, the error box that names
// the destination and the reason, and manual duplex with its turn of the
// stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cups_scheduler.h"
#include "support/end_to_end.h"
#include "support/shell.h"
#include "support/tmux.h"

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrinterChoice : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        std::ofstream text(texts + "/book.txt", std::ios::binary);
        for (int i = 1; i <= 8 * 53; ++i) // eight pages: two sheets
            text << "Line " << i << "\r\n";
    }
    // " Режимы " → " Принтер ", and the list is shown.
    void OpenChooser() {
        TmuxType(s, "р");
        TmuxType(s, "п");
        ASSERT_TRUE(TmuxWaitFor(s, "Enter - выбрать; Esc - выход")) << TmuxCapture(s);
    }
    void PrintAll() {
        TmuxType(s, "т");
        TmuxSendKeys(s, {"Down", "Enter", "Enter"});
    }
};

class PrinterChoiceWithQueues : public PrinterChoice {
  protected:
    void SetUp() override {
        if (!CupsdAvailable()) GTEST_SKIP() << "cupsd is not installed: the CUPS tests are skipped";
        PrinterChoice::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(CupsStart(cups)) << Slurp(cups.dir + "/log/cupsd");
        for (const char *q : {"gamma", "alpha", "beta"})
            ASSERT_TRUE(CupsAddQueue(cups, q, "", CupsDriverPpd(cups)));
        ASSERT_EQ(std::system("lpadmin -d alpha"), 0);
        setenv("TMPDIR", texts.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        CupsStop(cups);
        PrinterChoice::TearDown();
    }
    // The queue's completed jobs as lpstat lists them.
    std::string Done(const std::string &queue) {
        return ShellOutput("lpstat -W completed -o " + queue);
    }
    CupsScheduler cups;
};

// The default queue is named on the panel; the chooser lists the queues in
// alphabetical order and the PDF; the one chosen shows at once and takes the
// print; saved, it is the next start's, and PFBK.SET keeps its size.
TEST_F(PrinterChoiceWithQueues, AQueueChosenPrintsAndIsTheNextStarts) {
    ASSERT_TRUE(TmuxStartAtMenu(s, "'" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Печать: cups:alpha")) << TmuxCapture(s);
    OpenChooser();
    const std::string list = TmuxCapture(s);
    const std::size_t alpha = list.find(" alpha (по умолчанию)  готова"),
                      beta = list.find(" beta  готова"), gamma = list.find(" gamma  готова"),
                      pdf = list.find(" PDF-файл");
    ASSERT_NE(alpha, std::string::npos) << list;
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, gamma);
    EXPECT_LT(gamma, pdf);
    EXPECT_NE(pdf, std::string::npos) << list;
    // Home and End go to the ends, and the arrows go round.
    TmuxSendKeys(s, {"End", "Home", "Up", "Down", "Down", "Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "Enter - выбрать")) << TmuxCapture(s);
    ASSERT_TRUE(TmuxWaitFor(s, "Печать: cups:beta")) << TmuxCapture(s);

    PrintAll();
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs)) << TmuxCapture(s);
    EXPECT_NE(Done("beta").find("beta-" + std::to_string(jobs[0])), std::string::npos);
    ASSERT_TRUE(TmuxWaitFor(s, "Напечатано: cups:beta, задание " + std::to_string(jobs[0])))
        << TmuxCapture(s);

    TmuxType(s, "р");
    TmuxType(s, "з"); // " Записать режимы "
    ASSERT_TRUE(TmuxWaitGone(s, "Записать режимы")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_EQ(std::filesystem::file_size(s.workDir + "/PFBK.SET"), 187u);
    EXPECT_NE(Slurp(s.workDir + "/PFBK.PRT").find("printer=cups:beta\n"), std::string::npos);
    for (const char *f : {"PFBK.SET", "PFBK.PRT"})
        std::filesystem::copy_file(s.workDir + "/" + f, texts + "/" + f);
    TmuxKill(s);

    s.shellBefore = "cp '" + texts + "/PFBK.SET' '" + texts + "/PFBK.PRT' . && ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "'" + texts + "/book.txt'"));
    EXPECT_TRUE(TmuxWaitFor(s, "Печать: cups:beta")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0);
    TmuxKill(s);
    // The command line's printer counts over the saved one.
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=cups:gamma '" + texts + "/book.txt'"));
    EXPECT_TRUE(TmuxWaitFor(s, "Печать: cups:gamma")) << TmuxCapture(s);
}

// Manual duplex from the screen: the fronts' job, the prompt to turn the
// stack, then the backs' job.
TEST_F(PrinterChoiceWithQueues, ManualDuplexAsksToTurnTheStackBetweenItsJobs) {
    ASSERT_TRUE(TmuxStartAtMenu(s, "--duplex=manual --printer=cups:beta '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    PrintAll();
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Переверните стопку оборотом вверх")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "через короткий край")) << TmuxCapture(s);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs));
    EXPECT_FALSE(CupsWaitForJobs(cups, 2, jobs, 300)); // no back before the turn
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(CupsWaitForJobs(cups, 2, jobs)) << TmuxCapture(s);
    EXPECT_EQ(CupsJobTitle(cups, jobs[1]), "book.txt, обороты\n");
    EXPECT_TRUE(
        TmuxWaitFor(s, "задания " + std::to_string(jobs[0]) + ", " + std::to_string(jobs[1])))
        << TmuxCapture(s);
}

// What a queue says that is no failure (here: it prints one side) is shown
// once the print is over, in a box of its own, and the panel names the job.
TEST_F(PrinterChoiceWithQueues, AQueuesWarningIsShownAfterThePrint) {
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=cups:beta --cups-option=sides=one-sided '" + texts +
                                       "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    PrintAll();
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "ВНИМАНИЕ")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "очередь CUPS beta: печать на одной")) << TmuxCapture(s);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs));
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "ВНИМАНИЕ")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Напечатано: cups:beta, задание " + std::to_string(jobs[0])))
        << TmuxCapture(s);
}

// What the PDF's renderer has to say (a family that is not installed) is
// shown after the print too, though the renderer has no screen of its own.
TEST_F(PrinterChoice, TheRenderersWarningIsShownAfterThePrint) {
    s.shellBefore = "CUPS_SERVER=/nonexistent/cups.sock ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--font='No Such Mono' --printer='" + texts + "/book.pdf' '" +
                                       texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    PrintAll();
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "ВНИМАНИЕ")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "PDF: шрифта \"No Such Mono\" нет")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitGone(s, "ВНИМАНИЕ")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Напечатано в ")) << TmuxCapture(s);
    EXPECT_EQ(ShellOutput("pdfinfo '" + texts + "/book.pdf' | grep -c '^Pages:'"), "1\n");
}

// Without a scheduler the list holds the PDF (and the devices there are):
// the offered name is the text's with .pdf, and the print lands there,
// named on the panel.
TEST_F(PrinterChoice, WithoutCupsThePdfChosenIsPrintedAndNamed) {
    s.shellBefore = "CUPS_SERVER=/nonexistent/cups.sock ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=/dev/null '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    OpenChooser();
    EXPECT_EQ(TmuxCapture(s).find("готова"), std::string::npos) << TmuxCapture(s);
    TmuxSendKeys(s, {"End", "Up", "Enter"}); // the PDF is above the options
    ASSERT_TRUE(TmuxWaitFor(s, "PDF: book.pdf")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Печать: ")) << TmuxCapture(s);
    ASSERT_TRUE(TmuxWaitFor(s, "book.pdf")) << TmuxCapture(s);
    PrintAll();
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Напечатано в ")) << TmuxCapture(s);
    // The panel's row keeps the path's end, where the name is.
    EXPECT_TRUE(TmuxWaitFor(s, "/book.pdf")) << TmuxCapture(s);
    const std::string pdf = s.workDir + "/book.pdf";
    EXPECT_NE(ShellOutput("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream"),
              std::string::npos);
}

// A destination that cannot be written: the error box names it and the
// system's reason, and F2 opens the chooser.
TEST_F(PrinterChoice, TheErrorBoxNamesTheDestinationAndOffersTheChooser) {
    s.shellBefore = "CUPS_SERVER=/nonexistent/cups.sock ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=/nonexistent/dir/x.prn '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    PrintAll();
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Принтер не готов к печати")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "/nonexistent/dir/x.prn")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "нет такого")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "F2 - принтер")) << TmuxCapture(s);
    TmuxSendKeys(s, {"F2"});
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - выбрать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitGone(s, "Enter - выбрать")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitGone(s, "Принтер не готов")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}

} // namespace
