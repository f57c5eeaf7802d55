// The real binary printing where people print today: into a PDF from the
// menu, read back while the program runs; for dot-matrix printers of a named
// model; and into CUPS queues of a private scheduler.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "support/cups_scheduler.h"
#include "support/end_to_end.h"
#include "support/shell.h"
#include "support/tmux.h"

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int PdfPages(const std::string &pdf) {
    const std::string info = ShellOutput("pdfinfo '" + pdf + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class PrintDestinations : public EndToEndTest {
  protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) return;
        std::ofstream text(texts + "/book.txt", std::ios::binary);
        for (int i = 1; i <= 4 * 53; ++i) // four pages: two sides
            text << "Line " << i << "\r\n";
    }
    // pfbk --print=all with more options, in the texts' directory.
    int Batch(const std::string &options) {
        int status = -1;
        ShellOutput("cd '" + texts + "' && '" PFBK_BINARY "' --print=all " + options +
                        " book.txt </dev/null 2>&1",
                    &status);
        return status;
    }
};

TEST_F(PrintDestinations, ANamedModelStartsTheStreamAndLeavesThePdfAsItWas) {
    ASSERT_EQ(Batch("--printer=plain.prn --escp=plain"), 0);
    ASSERT_EQ(Batch("--printer=plain.pdf"), 0);
    const std::string plain = Slurp(texts + "/plain.prn"), pdf = Slurp(texts + "/plain.pdf");
    ASSERT_EQ(plain.substr(0, 6), std::string("\x1B\x41\x08\x0F\r\n", 6));
    for (const char *model : {"9pin", "24pin"}) {
        SCOPED_TRACE(model);
        const std::string m = model;
        ASSERT_EQ(Batch("--escp=" + m + " --printer=" + m + ".prn"), 0);
        ASSERT_EQ(Batch("--escp=" + m + " --printer=" + m + ".pdf"), 0);
        const std::string stream = Slurp(texts + "/" + m + ".prn");
        const std::string head = m == "9pin" ? std::string("\x1B\x40\x1B\x36\x1B\x41\x08\x0F", 8)
                                             : std::string("\x1B\x40\x1B\x36\x1B\x33\x14\x0F", 8);
        EXPECT_EQ(stream.substr(0, 8), head);
        EXPECT_EQ(stream.size(), plain.size() + 4);
        EXPECT_TRUE(Slurp(texts + "/" + m + ".pdf") == pdf) << "the PDFs differ";
    }
    EXPECT_EQ(Batch("--escp=48pin --printer=x.prn"), 2);
    EXPECT_FALSE(std::filesystem::exists(texts + "/x.prn"));
}

// Several texts without the screen go into one PDF, one print command
// each: the file holds all their sheets and is whole.
TEST_F(PrintDestinations, SeveralTextsPrintIntoOnePdf) {
    ASSERT_EQ(Batch("--printer=one.pdf"), 0);
    int status = -1;
    ShellOutput("cd '" + texts +
                    "' && cat book.txt | '" PFBK_BINARY
                    "' --print=all --printer=three.pdf book.txt - book.txt 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PdfPages(texts + "/one.pdf"), 2);
    EXPECT_EQ(PdfPages(texts + "/three.pdf"), 6);
    EXPECT_NE(
        ShellOutput("qpdf --check '" + texts + "/three.pdf' 2>&1").find("No syntax or stream"),
        std::string::npos);
}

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
        // The window's text is gone while it folds away, a moment before the
        // menu is back and the file whole.
        int pages = PdfPages(pdf);
        for (int i = 0; i < 100 && pages != 2 * round; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pages = PdfPages(pdf);
        }
        EXPECT_EQ(pages, 2 * round);
        EXPECT_NE(ShellOutput("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream"),
                  std::string::npos);
        EXPECT_GT(TmuxProgramPid(s), 0);
    }
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_EQ(PdfPages(pdf), 4);
}

// --- CUPS queues ---------------------------------------------------------------

class CupsQueues : public PrintDestinations {
  protected:
    void SetUp() override {
        if (!CupsdAvailable()) GTEST_SKIP() << "cupsd is not installed: the CUPS tests are skipped";
        PrintDestinations::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(CupsStart(cups)) << Slurp(cups.dir + "/log/cupsd");
        ASSERT_TRUE(CupsAddSavingQueue(cups, "booklet"));
        setenv("TMPDIR", texts.c_str(), 1); // where a PDF job is made
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        CupsStop(cups);
        PrintDestinations::TearDown();
    }
    // What the text's directory holds besides the text and what the test put
    // there: nothing, after any print.
    std::vector<std::string> LeftBehind() {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(texts))
            if (e.path().filename() != "book.txt" && e.path().extension() != ".prn")
                names.push_back(e.path().filename().string());
        return names;
    }
    CupsScheduler cups;
};

// One job for the print: the booklet's PDF, both sides flipped on the short
// edge, at actual size; with --duplex=none one-sided.
TEST_F(CupsQueues, APrintIsOnePdfJob) {
    ASSERT_EQ(Batch("--printer=cups:booklet"), 0);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs)) << jobs.size();
    const std::string pdf = texts + "/job.pdf";
    std::ofstream(pdf, std::ios::binary) << CupsJobData(cups, jobs[0]);
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_NE(ShellOutput("pdftotext '" + pdf + "' -").find("Line 54"), std::string::npos);
    const std::string options = CupsJobOptions(cups, jobs[0]);
    EXPECT_NE(options.find("sides=two-sided-short-edge"), std::string::npos) << options;
    EXPECT_NE(options.find("print-scaling=none"), std::string::npos) << options;
    EXPECT_NE(
        ShellOutput("lpstat -W completed -o booklet").find("booklet-" + std::to_string(jobs[0])),
        std::string::npos);
    std::remove(pdf.c_str());
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{});

    ASSERT_EQ(Batch("--printer=cups:booklet --duplex=none"), 0);
    ASSERT_TRUE(CupsWaitForJobs(cups, 2, jobs));
    EXPECT_EQ(CupsJobOptions(cups, jobs[1]).find("sides="), std::string::npos);
    EXPECT_EQ(ShellOutput("'" PFBK_BINARY "' --list-printers"), "cups:booklet\n");

    // cups: alone is the default queue.
    ASSERT_EQ(std::system("lpadmin -d booklet"), 0);
    EXPECT_EQ(ShellOutput("'" PFBK_BINARY "' --list-printers"), "cups:booklet  (по умолчанию)\n");
    ASSERT_EQ(Batch("--printer=cups:"), 0);
    EXPECT_TRUE(CupsWaitForJobs(cups, 3, jobs));
}

// The raw queue gets the stream itself, a job for each sheet side, byte for
// byte what a file gets.
TEST_F(CupsQueues, ARawQueueGetsTheStreamItself) {
    ASSERT_EQ(Batch("--printer=cups:booklet:raw --escp=9pin"), 0);
    ASSERT_EQ(Batch("--printer=nine.prn --escp=9pin"), 0);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 2, jobs));
    EXPECT_EQ(CupsJobData(cups, jobs[0]) + CupsJobData(cups, jobs[1]), Slurp(texts + "/nine.prn"));
    EXPECT_EQ(CupsJobData(cups, jobs[1]).back(), '\x0C');
}

// A queue that does not exist, one that refuses jobs, or a scheduler that
// has stopped: the printer is not ready, with the scheduler's reason; no
// job, nothing left behind.
TEST_F(CupsQueues, AMissingQueueOrAStoppedSchedulerIsAPrinterNotReady) {
    const struct {
        const char *dest;
        const char *before; // what happens to the scheduler first
        const char *reason;
    } cases[] = {
        {"cups:nosuch", "", "nosuch"},
        {"cups:nosuch:raw", "", "nosuch"},
        {"cups:", "", "по умолчанию"},
        {"cups:booklet", "cupsreject booklet", "not accepting jobs"},
        {"cups:booklet:raw", "", "not accepting jobs"},
        {"cups:booklet", "stop", "не отвечает"},
        {"cups:booklet:raw", "", "не отвечает"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dest);
        if (std::string(c.before) == "stop") {
            CupsHalt(cups);
        } else if (*c.before) {
            ASSERT_EQ(std::system(c.before), 0);
        }
        int status = -1;
        const std::string err =
            ShellOutput("cd '" + texts + "' && '" PFBK_BINARY "' --print=all --printer=" + c.dest +
                            " book.txt 2>&1 >/dev/null </dev/null",
                        &status);
        EXPECT_EQ(status, 3);
        EXPECT_NE(err.find("Принтер не готов к печати"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
    }
    std::vector<int> jobs;
    EXPECT_FALSE(CupsWaitForJobs(cups, 1, jobs, 0));
    int status = -1;
    ShellOutput("'" PFBK_BINARY "' --list-printers 2>/dev/null", &status);
    EXPECT_EQ(status, 3);
}

// A scheduler that takes the connection and never answers (stopped with
// SIGSTOP): a SIGTERM ends the print within a second or two, as a signal,
// and no job is sent once the scheduler wakes up.
TEST_F(CupsQueues, ASignalEndsAPrintToAQueueThatGivesNoAnswer) {
    ASSERT_EQ(kill(cups.pid, SIGSTOP), 0);
    for (const char *dest : {"cups:booklet", "cups:booklet:raw", "cups:"}) {
        SCOPED_TRACE(dest);
        int status = -1;
        const auto start = std::chrono::steady_clock::now();
        ShellOutput("cd '" + texts +
                        "' && { timeout 20 '" PFBK_BINARY "' --print=all --printer=" + dest +
                        " book.txt >/dev/null 2>&1 </dev/null & } && sleep 1 && kill -TERM $! "
                        "&& wait $!",
                    &status);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, 128 + SIGTERM);
        EXPECT_LT(took, std::chrono::seconds(4));
        EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
    }
    ASSERT_EQ(kill(cups.pid, SIGCONT), 0);
    std::vector<int> jobs;
    EXPECT_FALSE(CupsWaitForJobs(cups, 1, jobs, 2000));
}

// From the menu: a queue that takes a PDF asks once per print command and
// gets one job for it; a raw queue asks before every side, as paper does.
TEST_F(CupsQueues, FromTheMenuAPdfQueueAsksOnceAndARawQueueEverySide) {
    const struct {
        const char *dest;
        int prompts;
        std::size_t jobs;
    } cases[] = {{"cups:booklet", 1, 1}, {"cups:booklet:raw", 2, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dest);
        ASSERT_TRUE(
            TmuxStartAtMenu(s, std::string("--printer=") + c.dest + " '" + texts + "/book.txt'"));
        ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
        TmuxType(s, "т");
        TmuxSendKeys(s, {"Down", "Enter", "Enter"});
        // Each prompt names its side's pages.
        const char *const labels[] = {"Печатаются страницы 1 и 4", "Печатаются страницы 2 и 3"};
        for (int side = 0; side < c.prompts; ++side) {
            ASSERT_TRUE(TmuxWaitFor(s, labels[side])) << TmuxCapture(s);
            ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
            TmuxSendKeys(s, {"Enter"});
        }
        ASSERT_TRUE(TmuxWaitGone(s, "Печатаются страницы")) << TmuxCapture(s);
        std::vector<int> jobs;
        ASSERT_TRUE(CupsWaitForJobs(cups, c.jobs, jobs)) << jobs.size();
        TmuxSendKeys(s, {"Escape"});
        EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
        TmuxKill(s);
    }
}

} // namespace
