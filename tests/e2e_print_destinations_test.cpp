// The real binary printing where people print today: into a PDF from the
// menu, read back while the program runs; for dot-matrix printers of a named
// model; and into CUPS queues of a private scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "support/cups_scheduler.h"
#include "support/dev_shm.h"
#include "support/end_to_end.h"
#include "support/processes.h"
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
    // pfbk --print=all with more options, in the texts' directory, at one
    // fixed time: the PDFs it makes are compared byte for byte, and each
    // carries the time it was made.
    int Batch(const std::string &options) {
        int status = -1;
        ShellOutput("cd '" + texts +
                        "' && SOURCE_DATE_EPOCH=1798977600 '" PFBK_BINARY "' --print=all " +
                        options + " book.txt </dev/null 2>&1",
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

// --escp-table=pc866 selects the table after the reset of a named model; a
// regular file under /dev/ is a file like any other.
TEST_F(PrintDestinations, TheCodePageFollowsTheResetAndAFileUnderDevIsAFile) {
    if (!DevShmMounted()) GTEST_SKIP() << "/dev/shm is not mounted here";
    const std::string shm = "/dev/shm/pfbk-dest-" + std::to_string(getpid()) + ".prn";
    ASSERT_EQ(Batch("--escp=9pin --escp-table=pc866 --printer=" + shm), 0);
    const std::string stream = Slurp(shm);
    std::remove(shm.c_str());
    EXPECT_EQ(stream.substr(0, 15),
              std::string("\x1B@\x1B(t\x03\x00\x01\x0E\x00\x1Bt\x01\x1B\x36", 15));
    ASSERT_EQ(Batch("--escp=9pin --printer=nine.prn"), 0);
    EXPECT_EQ(stream.size(), Slurp(texts + "/nine.prn").size() + 11);
}

// The end of a print command waits for |COMMAND, but an ending signal ends
// the wait, the command and the program at once, as a signal does.
TEST_F(PrintDestinations, ASignalEndsTheWaitForAPrintCommand) {
    // The command has read the whole print, so the program waits for its end.
    const pid_t pid = StartShell("cd '" + texts +
                                 "' && exec timeout --foreground 20 '" PFBK_BINARY
                                 "' --print=all '--printer=|cat >/dev/null; touch read; sleep 20' "
                                 "book.txt >/dev/null 2>&1 </dev/null");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(texts + "/read"); }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_LT(std::chrono::steady_clock::now() - start, LoadMargin); // not the command's 20 s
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
        int pages = 0;
        WaitUntil([&] { return (pages = PdfPages(pdf)) == 2 * round; });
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
        // A laser whose driver takes the PDF as it is; raw jobs pass it too.
        ASSERT_TRUE(CupsAddQueue(cups, "booklet", "", CupsDriverPpd(cups)));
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

// A queue's PDF job is drawn from the pages as the text has them: Greek,
// Hebrew and ideographs come back from it, not question marks.
TEST_F(CupsQueues, AJobShowsTheTextAsWritten) {
    std::ofstream(texts + "/scripts.txt", std::ios::binary)
        << "Καλημέρα κόσμε\nשלום עולם\n你好世界\n";
    int status = -1;
    const std::string err =
        ShellOutput("cd '" + texts +
                        "' && '" PFBK_BINARY "' --print=all --printer=cups:booklet scripts.txt "
                        "</dev/null 2>&1 >/dev/null",
                    &status);
    ASSERT_EQ(status, 0) << err;
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs)) << jobs.size();
    const std::string pdf = texts + "/job.pdf";
    std::ofstream(pdf, std::ios::binary) << CupsJobData(cups, jobs[0]);
    const std::string text = ShellOutput("pdftotext '" + pdf + "' -");
    for (const char *word : {"Καλημέρα", "κόσμε", "שלום", "עולם", "你好世界"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
}

// One job for the print: the booklet's PDF, named after the text, with the
// sides and the paper asked for explicitly (a queue whose default is duplex
// must not turn a one-sided print over), no forced scaling, and every
// --cups-option last; the job's number on standard error.
TEST_F(CupsQueues, APrintIsOnePdfJob) {
    // A job file a run killed outright left behind goes with the next job.
    std::ofstream(texts + "/pfbk-job-4194000-abcdef.pdf") << "%PDF-";
    int status = -1;
    const std::string err =
        ShellOutput("cd '" + texts +
                        "' && '" PFBK_BINARY
                        "' --print=all --printer=cups:booklet book.txt </dev/null 2>&1 >/dev/null",
                    &status);
    ASSERT_EQ(status, 0) << err;
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs)) << jobs.size();
    EXPECT_NE(err.find("задание " + std::to_string(jobs[0]) + " в очереди CUPS booklet"),
              std::string::npos)
        << err;
    const std::string pdf = texts + "/job.pdf";
    std::ofstream(pdf, std::ios::binary) << CupsJobData(cups, jobs[0]);
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_NE(ShellOutput("pdftotext '" + pdf + "' -").find("Line 54"), std::string::npos);
    EXPECT_EQ(CupsJobTitle(cups, jobs[0]), "book.txt\n");
    const std::string options = CupsJobOptions(cups, jobs[0]);
    EXPECT_NE(options.find("sides=two-sided-short-edge"), std::string::npos) << options;
    EXPECT_NE(options.find("media=A4"), std::string::npos) << options;
    EXPECT_EQ(options.find("print-scaling=none"), std::string::npos) << options;
    EXPECT_NE(
        ShellOutput("lpstat -W completed -o booklet").find("booklet-" + std::to_string(jobs[0])),
        std::string::npos);
    std::remove(pdf.c_str());
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{});

    const struct {
        const char *options;
        std::vector<std::string> wanted;
    } cases[] = {
        {"--duplex=none", {"sides=one-sided"}},
        {"--duplex=long", {"sides=two-sided-long-edge"}},
        {"--paper=letter", {"media=Letter"}},
        {"--cups-option=sides=one-sided --cups-option=print-color-mode=color",
         {"sides=one-sided", "print-color-mode=color"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].options);
        ASSERT_EQ(Batch(std::string("--printer=cups:booklet ") + cases[i].options), 0);
        ASSERT_TRUE(CupsWaitForJobs(cups, i + 2, jobs));
        const std::string o = " " + CupsJobOptions(cups, jobs[i + 1]);
        for (const std::string &w : cases[i].wanted)
            EXPECT_NE(o.find(" " + w), std::string::npos) << o;
    }
}

// An option too long for the scheduler to take is named as what it is,
// for either kind of queue, and nothing is sent.
TEST_F(CupsQueues, AnOversizedOptionIsNamed) {
    for (const char *queue : {"cups:booklet", "cups:booklet:raw"}) {
        SCOPED_TRACE(queue);
        int status = -1;
        const std::string err = ShellOutput(
            "cd '" + texts + "' && '" PFBK_BINARY "' --print=all --printer=" + queue +
                " --cups-option=media=" + std::string(40000, 'x') + " book.txt </dev/null 2>&1",
            &status);
        EXPECT_EQ(status, 3) << err;
        EXPECT_NE(err.find("значение параметра CUPS media длиннее 32767 байт (40000): столько CUPS "
                           "не передаёт"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("No such"), std::string::npos) << err;
    }
    // Nothing was sent: the next print is the scheduler's first job.
    ASSERT_EQ(Batch("--printer=cups:booklet"), 0);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs));
    EXPECT_EQ(jobs, std::vector<int>{1});
}

// --list-printers: one line a queue with its driver (or raw), its state and
// the scheduler's reason, the default marked; cups: alone is the default.
// kill -9 of the whole process group while the job's PDF is being made:
// the job file takes its name only when whole and never once the program is
// gone, so nothing is left in the temp directory.
TEST_F(CupsQueues, AKillWhileTheJobIsMadeLeavesNoJobFile) {
    std::string text;
    for (int l = 0; l < 900 * 53; ++l)
        text += "line " + std::to_string(l) + " of a long text\r\n";
    std::ofstream(texts + "/long.txt", std::ios::binary) << text;
    for (const int delayMs : {5, 15, 30}) {
        const pid_t print = StartInOwnGroup("cd '" + texts +
                                            "' && exec '" PFBK_BINARY
                                            "' --print=all --printer=cups:booklet long.txt "
                                            "</dev/null >/dev/null 2>&1");
        ASSERT_GT(print, 0);
        KillGroupAt(print, std::chrono::milliseconds(delayMs), false);
        // The renderer, in a group of its own, ends as its input closes.
        std::vector<std::string> left;
        const bool clean = WaitUntil([&] {
            left = LeftBehind();
            std::erase(left, std::string("long.txt"));
            std::erase(left, std::string("PAMFLEXP.$@$")); // a kill -9 leaves the page store
            return left.empty();
        });
        EXPECT_TRUE(clean) << delayMs << " ms: " << testing::PrintToString(left);
    }
}

TEST_F(CupsQueues, TheQueuesAreListedWithTheirStateAndTheDefault) {
    ASSERT_TRUE(CupsAddQueue(cups, "laser", "", CupsDriverPpd(cups)));
    ASSERT_TRUE(CupsAddSavingQueue(cups, "dots"));
    // An instance saved by lpoptions is listed after its queue.
    std::filesystem::create_directories(texts + "/home/.cups");
    std::ofstream(texts + "/home/.cups/lpoptions") << "Dest booklet/book sides=one-sided\n";
    setenv("HOME", (texts + "/home").c_str(), 1);
    ASSERT_EQ(std::system("cupsdisable -r 'paper jam' booklet && lpadmin -d laser"), 0);
    const std::string listed = ShellOutput("'" PFBK_BINARY "' --list-printers");
    unsetenv("HOME");
    EXPECT_EQ(listed, "cups:booklet  Test Laser 1.0  остановлена: paper jam\n"
                      "cups:booklet/book  Test Laser 1.0  остановлена: paper jam\n"
                      "cups:dots  raw  готова\n"
                      "cups:laser  Test Laser 1.0  готова  (по умолчанию)\n");
    // cups: alone is the default queue; so is the default destination where
    // there is no parallel printer.
    ASSERT_EQ(std::system("cupsenable booklet && lpadmin -d booklet"), 0);
    ASSERT_EQ(Batch("--printer=cups:"), 0);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs));
    if (!std::filesystem::exists("/dev/lp0")) {
        ASSERT_EQ(Batch(""), 0);
        EXPECT_TRUE(CupsWaitForJobs(cups, 2, jobs));
    }
}

// An instance saved with lpoptions is a queue with its options: copies
// included, as lp applies them; a name with control characters is shown
// escaped when there is no such queue.
TEST_F(CupsQueues, AnInstanceSavedByLpoptionsPrintsWithItsOptions) {
    std::filesystem::create_directories(texts + "/home/.cups");
    std::ofstream(texts + "/home/.cups/lpoptions") << "Dest booklet/two copies=2\n";
    setenv("HOME", (texts + "/home").c_str(), 1);
    const int printed = Batch("--printer=cups:booklet/two");
    int status = -1;
    const std::string err =
        ShellOutput("cd '" + texts +
                        "' && '" PFBK_BINARY "' --print=all --printer=$(printf "
                        "'cups:x\\033[31m/y') book.txt 2>&1 >/dev/null </dev/null",
                    &status);
    unsetenv("HOME");
    ASSERT_EQ(printed, 0);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs));
    EXPECT_EQ(CupsJobCopies(cups, jobs[0]), 2);
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find("нет очереди x\\x1B[31m/y"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1B'), std::string::npos) << err;
}

// The raw queue gets the stream itself, a job for each sheet side, each job
// whole in itself (the model's set-up first), and each side printed before
// the next is sent.
TEST_F(CupsQueues, ARawQueueGetsEverySideAsAJobOfItsOwn) {
    ASSERT_EQ(Batch("--printer=cups:booklet:raw --escp=9pin"), 0);
    ASSERT_EQ(Batch("--printer=nine.prn --escp=9pin"), 0);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 2, jobs));
    const std::string init("\x1B\x40\x1B\x36", 4), stream = Slurp(texts + "/nine.prn");
    for (int job : jobs)
        EXPECT_EQ(CupsJobData(cups, job).substr(0, 4), init);
    EXPECT_EQ(CupsJobData(cups, jobs[0]) + CupsJobData(cups, jobs[1]).substr(4), stream);
    EXPECT_EQ(CupsJobData(cups, jobs[1]).back(), '\x0C');
    EXPECT_EQ(CupsJobTitle(cups, jobs[1]), "book.txt\n");
}

// A raw print to a queue stopped with a reason: the printer is not ready,
// with the scheduler's words, and at most one side is queued.
TEST_F(CupsQueues, ARawPrintToAStoppedQueueStopsWithItsReason) {
    for (const char *stop :
         {"cupsdisable -r 'paper jam' booklet",
          "cupsenable booklet && lpadmin -p booklet -o job-hold-until-default=indefinite"}) {
        SCOPED_TRACE(stop);
        ASSERT_EQ(std::system(stop), 0);
        int status = -1;
        const std::string err =
            ShellOutput("cd '" + texts +
                            "' && timeout 20 '" PFBK_BINARY
                            "' --print=all --printer=cups:booklet:raw book.txt 2>&1 >/dev/null "
                            "</dev/null",
                        &status);
        EXPECT_EQ(status, 3) << err;
        EXPECT_NE(err.find("Принтер не готов к печати"), std::string::npos) << err;
        if (std::string(stop).rfind("cupsdisable", 0) == 0) {
            EXPECT_NE(err.find("paper jam"), std::string::npos) << err;
        }
        EXPECT_LE(ShellOutput("lpstat -o booklet | wc -l"), "1\n");
        std::system("cancel -a booklet >/dev/null 2>&1");
    }
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
}

// A queue that does not exist, one that refuses jobs, or a scheduler that
// has stopped: the printer is not ready, with the scheduler's reason; no
// job, nothing left behind.
TEST_F(CupsQueues, AMissingQueueOrAStoppedSchedulerIsAPrinterNotReady) {
    const struct {
        const char *env;    // the variables the program is started with
        const char *dest;   // --printer=
        const char *before; // what happens to the scheduler first
        const char *reason;
    } cases[] = {
        {"", "cups:nosuch", "", "нет очереди nosuch"},
        {"", "cups:nosuch:raw", "", "нет очереди nosuch"},
        {"", "cups:", "", "по умолчанию"},
        {"PRINTER=nosuch", "", "", "нет очереди nosuch (PRINTER)"},
        {"LPDEST=nosuch PRINTER=booklet", "cups:", "", "нет очереди nosuch (LPDEST)"},
        {"", "cups:booklet", "cupsreject -r 'out of toner' booklet",
         "очередь не принимает заданий: out of toner"},
        {"", "cups:booklet:raw", "", "очередь не принимает заданий: out of toner"},
        {"", "cups:booklet", "cupsaccept booklet && cupsdisable -r 'paper jam' booklet",
         "очередь остановлена: paper jam"},
        {"", "cups:booklet", "stop", "не отвечает"},
        {"", "cups:booklet:raw", "", "не отвечает"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.env) + " " + c.dest);
        if (std::string(c.before) == "stop") {
            CupsHalt(cups);
        } else if (*c.before) {
            ASSERT_EQ(std::system(c.before), 0);
        }
        int status = -1;
        const std::string err =
            ShellOutput("cd '" + texts + "' && " + c.env + " '" PFBK_BINARY "' --print=all " +
                            (*c.dest ? std::string("--printer=") + c.dest : std::string()) +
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
// SIGSTOP): a SIGTERM ends the print within a fifth of a second, as a signal,
// and no job is sent once the scheduler wakes up.
// The signal goes to the program alone (timeout --foreground): timeout would
// otherwise send it again to its whole group, and on a loaded machine that
// second one can land in the leak checker's stopped world at the program's
// exit, which then never ends.
TEST_F(CupsQueues, ASignalEndsAPrintToAQueueThatGivesNoAnswer) {
    ASSERT_EQ(kill(cups.pid, SIGSTOP), 0);
    for (const char *dest : {"cups:booklet", "cups:booklet:raw", "cups:"}) {
        SCOPED_TRACE(dest);
        const pid_t pid = StartShell(
            "cd '" + texts +
            "' && exec timeout --foreground 20 '" PFBK_BINARY "' --print=all --printer=" + dest +
            " book.txt >/dev/null 2>said.txt </dev/null");
        ASSERT_GT(pid, 0);
        // The program, under timeout, waits for the stopped scheduler.
        pid_t program = -1;
        EXPECT_TRUE(WaitUntil([&] { return (program = ChildOf(pid)) > 0; }));
        EXPECT_TRUE(WaitAsleep(program));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
            << status << "\n"
            << Slurp(texts + "/said.txt");
        std::remove((texts + "/said.txt").c_str());
        EXPECT_LT(took, LoadMargin); // at once, not timeout's 20 s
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

// From the menu, a scheduler that takes the connection and never answers
// gives way to Esc at once: the print stops, the menu is back, and nothing
// is sent once the scheduler wakes up.
TEST_F(CupsQueues, EscEndsTheWaitForASilentSchedulerFromTheMenu) {
    for (const char *dest : {"cups:booklet", "cups:booklet:raw"}) {
        SCOPED_TRACE(dest);
        ASSERT_TRUE(
            TmuxStartAtMenu(s, std::string("--printer=") + dest + " '" + texts + "/book.txt'"));
        ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
        ASSERT_EQ(kill(cups.pid, SIGSTOP), 0);
        TmuxType(s, "т");
        TmuxSendKeys(s, {"Down", "Enter", "Enter"});
        ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
        TmuxSendKeys(s, {"Enter"});
        // The side is taken and the program waits for the stopped scheduler.
        ASSERT_TRUE(TmuxWaitGone(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
        EXPECT_TRUE(WaitAsleep(TmuxProgramPid(s)));
        const auto start = std::chrono::steady_clock::now();
        TmuxSendKeys(s, {"Escape"});
        EXPECT_TRUE(TmuxWaitGone(s, "Печатаются страницы", 5000)) << TmuxCapture(s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, LoadMargin); // at once
        ASSERT_EQ(kill(cups.pid, SIGCONT), 0);
        TmuxSendKeys(s, {"Escape"});
        EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
        TmuxKill(s);
    }
    std::vector<int> jobs;
    EXPECT_FALSE(CupsWaitForJobs(cups, 1, jobs, 1000));
}

// From the menu, a stopped raw queue is a printer that is not ready: any key
// tries again once the queue prints, and the side is printed once.
TEST_F(CupsQueues, FromTheMenuAStoppedRawQueueIsRetriedOnceItPrints) {
    ASSERT_EQ(std::system("cupsdisable -r 'paper jam' booklet"), 0);
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=cups:booklet:raw '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "Печать: cups:booklet:raw")) << TmuxCapture(s);
    TmuxType(s, "т");
    TmuxSendKeys(s, {"Down", "Enter", "Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Принтер не готов к печати")) << TmuxCapture(s);
    ASSERT_EQ(std::system("cupsenable booklet"), 0);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Печатаются страницы 2 и 3")) << TmuxCapture(s);
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs));
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitGone(s, "Печатаются страницы")) << TmuxCapture(s);
    EXPECT_TRUE(TmuxWaitFor(s, "задание " + std::to_string(jobs[0]))) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_FALSE(CupsWaitForJobs(cups, 2, jobs, 500));
}

// A raw queue prints each side before the next is asked for: while the
// printer works the window says so, and the next prompt comes only once the
// side's job is done.
TEST_F(CupsQueues, ARawQueuePrintsEachSideBeforeTheNextPrompt) {
    ASSERT_TRUE(CupsAddSavingQueue(cups, "held", true));
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=cups:held:raw '" + texts + "/book.txt'"));
    ASSERT_TRUE(TmuxWaitFor(s, "Информация")) << TmuxCapture(s);
    TmuxType(s, "т");
    TmuxSendKeys(s, {"Down", "Enter", "Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Enter - печать; Esc - выход")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "Идёт печать стороны; Esc - выход")) << TmuxCapture(s);
    std::vector<int> jobs;
    EXPECT_FALSE(CupsWaitForJobs(cups, 1, jobs, 0)) << "the side is still printing";
    EXPECT_FALSE(TmuxWaitFor(s, "Печатаются страницы 2 и 3", 0)) << TmuxCapture(s);
    ASSERT_TRUE(CupsLetJobGo(cups)) << "the side's job never reached the printer";
    ASSERT_TRUE(TmuxWaitFor(s, "Печатаются страницы 2 и 3", 10000)) << TmuxCapture(s);
    EXPECT_TRUE(CupsWaitForJobs(cups, 1, jobs, 0)) << "the side printed before the prompt";
    TmuxSendKeys(s, {"Escape"});
    ASSERT_TRUE(TmuxWaitGone(s, "Печатаются страницы")) << TmuxCapture(s);
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
}

} // namespace

// --- CUPS as lp uses it ------------------------------------------------------

// Whether the job's PDF holds the first line of each page named, and of none
// of the others (of eight pages of 53 lines).
std::string PdfText(const std::string &pdf, int page) {
    return ShellOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) +
                       " '" + pdf + "' - 2>/dev/null");
}

bool HoldsPages(const std::string &text, std::vector<int> pages) {
    for (int p = 1; p <= 8; ++p) {
        const bool held =
            text.find("Line " + std::to_string((p - 1) * 53 + 1) + "\n") != std::string::npos;
        if (held != (std::find(pages.begin(), pages.end(), p) != pages.end())) return false;
    }
    return true;
}

class CupsAsLp : public CupsQueues {
  protected:
    void SetUp() override {
        CupsQueues::SetUp();
        if (IsSkipped()) return;
        std::ofstream text(texts + "/book.txt", std::ios::binary);
        for (int i = 1; i <= 8 * 53; ++i) // eight pages: two sheets
            text << "Line " << i << "\r\n";
    }
    // The job's PDF, kept in the texts' directory.
    std::string JobPdf(int job) {
        const std::string pdf = texts + "/job-" + std::to_string(job) + ".prn";
        std::ofstream(pdf, std::ios::binary) << CupsJobData(cups, job);
        return pdf;
    }
    std::string Run(const std::string &options, int &status) {
        return ShellOutput("cd '" + texts + "' && '" PFBK_BINARY "' --print=all " + options +
                               " book.txt </dev/null 2>&1 >/dev/null",
                           &status);
    }
};

// Manual duplex without an operator: the fronts as one job, the backs as a
// second one, held until it is released, both named after the text.
TEST_F(CupsAsLp, ManualDuplexIsTwoJobsTheBacksHeld) {
    int status = -1;
    const std::string err = Run("--printer=cups:booklet --duplex=manual", status);
    ASSERT_EQ(status, 0) << err;
    std::vector<int> jobs;
    ASSERT_TRUE(CupsWaitForJobs(cups, 1, jobs)) << err;
    const int held = jobs[0] + 1;
    const std::string id = "booklet-" + std::to_string(held);
    EXPECT_NE(err.find("задание " + std::to_string(held) + " (обороты) задержано"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("lp -i " + id + " -H resume"), std::string::npos) << err;
    EXPECT_NE(err.find("cancel " + id), std::string::npos) << err;
    EXPECT_FALSE(CupsWaitForJobs(cups, 2, jobs, 300)); // nothing prints unturned
    ASSERT_EQ(std::system(("lp -i " + id + " -H resume >/dev/null").c_str()), 0);
    ASSERT_TRUE(CupsWaitForJobs(cups, 2, jobs));
    const std::string fronts = JobPdf(jobs[0]), backs = JobPdf(jobs[1]);
    EXPECT_EQ(PdfPages(fronts), 2);
    EXPECT_TRUE(HoldsPages(PdfText(fronts, 1), {8, 1}));
    EXPECT_TRUE(HoldsPages(PdfText(fronts, 2), {6, 3}));
    EXPECT_TRUE(HoldsPages(PdfText(backs, 1), {4, 5}));
    EXPECT_TRUE(HoldsPages(PdfText(backs, 2), {2, 7}));
    EXPECT_EQ(CupsJobTitle(cups, jobs[0]), "book.txt, лицевые стороны\n");
    EXPECT_EQ(CupsJobTitle(cups, jobs[1]), "book.txt, обороты\n");
    // The scheduler writes its spool's records as it ends.
    CupsHalt(cups);
    for (int job : jobs) {
        EXPECT_NE(CupsJobOptions(cups, job).find("sides=one-sided"), std::string::npos);
        EXPECT_EQ(CupsJobAttribute(cups, job, "document-name-supplied"),
                  CupsJobTitle(cups, job).substr(0, CupsJobTitle(cups, job).size() - 1));
    }
}

// Options in lp's order: an instance's saved sides and paper count unless
// the command line says otherwise, and the PDF is drawn for what the job
// carries; an option the program cannot read is named.
TEST_F(CupsAsLp, SavedSidesAndPaperAreTheJobsAndThePdfs) {
    std::filesystem::create_directories(texts + "/home/.cups");
    std::ofstream(texts + "/home/.cups/lpoptions")
        << "Dest booklet/book sides=two-sided-long-edge media=Letter\n"
           "Dest booklet/tumble Duplex=DuplexTumble\n";
    setenv("HOME", (texts + "/home").c_str(), 1);
    const struct {
        const char *options;
        const char *sides, *media, *size; // the job's, and the PDF's page size
        const char *told;                 // on standard error
    } cases[] = {
        {"--printer=cups:booklet/book", "two-sided-long-edge", "Letter", "792 x 612", ""},
        {"--printer=cups:booklet/book --duplex=short --paper=a5", "two-sided-short-edge", "A5",
         "595.28 x 419.53", ""},
        {"--printer=cups:booklet/book --cups-option=sides=one-sided", "one-sided", "Letter",
         "792 x 612", ""},
        {"--printer=cups:booklet --paper=legal", "two-sided-short-edge", "Legal", "1008 x 612", ""},
        {"--printer=cups:booklet/tumble", "two-sided-short-edge", "A4", "841.89 x 595.28",
         "Duplex=DuplexTumble"},
        {"--printer=cups:booklet --cups-option=media=B5", "two-sided-short-edge", "B5",
         "841.89 x 595.28", "media=B5"},
    };
    std::vector<int> jobs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.options);
        int status = -1;
        const std::string err = Run(c.options, status);
        ASSERT_EQ(status, 0) << err;
        ASSERT_TRUE(CupsWaitForJobs(cups, i + 1, jobs));
        const std::string o = " " + CupsJobOptions(cups, jobs[i]);
        EXPECT_NE(o.find(std::string(" sides=") + c.sides), std::string::npos) << o;
        EXPECT_NE(o.find(std::string(" media=") + c.media), std::string::npos) << o;
        const std::string info = ShellOutput("pdfinfo '" + JobPdf(jobs[i]) + "'");
        EXPECT_NE(info.find(std::string(" ") + c.size + " pts"), std::string::npos) << info;
        if (*c.told) {
            EXPECT_NE(err.find(c.told), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("программе не"), std::string::npos) << err;
        }
    }
    unsetenv("HOME");
}

// A queue without a driver takes the stream raw: a PDF job is refused with
// the destination that prints there; a raw job that the queue stops on is
// cancelled, not left to print once the program has ended.
TEST_F(CupsAsLp, ARawQueueGetsNoPdfAndAStoppedSidesJobIsCancelled) {
    ASSERT_TRUE(CupsAddSavingQueue(cups, "dots"));
    int status = -1;
    std::string err = Run("--printer=cups:dots", status);
    EXPECT_EQ(status, 3);
    EXPECT_NE(err.find("--printer=cups:dots:raw"), std::string::npos) << err;
    // A backend that fails stops its queue with the side's job on it.
    ASSERT_TRUE(CupsAddQueue(cups, "broken", "/nonexistent", ""));
    err = Run("--printer=cups:broken:raw", status);
    EXPECT_EQ(status, 3) << err;
    EXPECT_NE(err.find("не напечатано и снято"), std::string::npos) << err;
    EXPECT_EQ(ShellOutput("lpstat -o broken"), "");
    std::vector<int> jobs;
    EXPECT_FALSE(CupsWaitForJobs(cups, 1, jobs, 0));
}

// A terminal as the printer (a serial one) gets the stream byte for byte,
// its output processing off while the program writes, and back after.
TEST_F(PrintDestinations, ATerminalDeviceGetsTheStreamAsAFileDoes) {
    ASSERT_EQ(Batch("--printer=same.prn"), 0);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    // The slave held open here too, so that reading never sees it closed.
    const int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keep, 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(keep, &before), 0);
    ASSERT_NE(before.c_oflag & OPOST, 0u);
    std::string got;
    std::thread reader([&] {
        char block[4096];
        for (;;) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 3000) <= 0) break;
            const ssize_t n = read(master, block, sizeof block);
            if (n <= 0) break;
            got.append(block, static_cast<std::size_t>(n));
        }
    });
    const int status = Batch("--printer=" + slave);
    reader.join();
    struct termios after;
    ASSERT_EQ(tcgetattr(keep, &after), 0);
    close(keep);
    close(master);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, Slurp(texts + "/same.prn"));
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}
