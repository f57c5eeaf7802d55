// Faults injected under whole commands: a printer that fails at any write
// of a side or takes part of a line and stops, a slow printer, a pipe whose
// command goes away in the middle, a page store that fails at any read or
// write, a settings file that vanishes between the check and the open, a
// text that shrinks while it is read. Each must end in the program's own
// message and a consistent state, and nothing printed may be lost or
// doubled once the retries are through.
#include "print_test_support.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "base/halt.h"
#include "document/page_buffer.h"
#include "document/text_reader.h"
#include "document/varray.h"
#include "output/print_commands.h"
#include "settings/option_groups.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/halt_catch.h"
#include "ui/backend.h"
#include "ui/menu.h"

namespace {

const std::string NotReady = "Принтер не готов к печати";

class Faults : public PrintTest {
  protected:
    void TearDown() override {
        PrinterFailWrites(0, 0);
        VArraySetFileOps(nullptr);
        UseDefaultTextFileIo();
        UseHeadlessBackend();
        PrintTest::TearDown();
    }
    // The stream of pages first..last with Enter at every prompt and a
    // printer that never fails; the printer is then opened afresh.
    std::string Reference(std::uint16_t first, std::uint16_t last) {
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        EXPECT_TRUE(PrintRun(first, last));
        const std::string s = Printed();
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        return s;
    }
    static std::string Slurp(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

// --- The printer --------------------------------------------------------

TEST_F(Faults, PrinterFailingAtAnyWriteOfASideGivesTheSameStream) {
    // A side of the default 53 lines with an underlined head. A device takes
    // it in 59 writes (the set-up, 57 lines, the end of the side), a file in
    // two (the set-up, the rest).
    Settings.UnderlineHead = 1;
    LoadPages(1);
    const std::string full = Reference(1, 1);
    PtyPrinter device;
    ASSERT_FALSE(device.path.empty());
    for (bool onDevice : {false, true}) {
        const std::string dest = onDevice ? device.path : OutPath();
        const auto printed = [&] { return onDevice ? device.Take() : Printed(); };
        ASSERT_TRUE(PrinterOpenAtStartUp(dest));
        const long before = PrinterWriteCount();
        EXPECT_TRUE(PrintRun(1, 1));
        const long writes = PrinterWriteCount() - before;
        EXPECT_EQ(printed(), full);
        EXPECT_EQ(writes, onDevice ? 59 : 2);
        for (int nth = 1; nth <= writes; ++nth)
            for (int times : {1, 4}) {
                SCOPED_TRACE(std::string(onDevice ? "device" : "file") + ": write " +
                             std::to_string(nth) + " fails " + std::to_string(times) + "x");
                ASSERT_TRUE(PrinterOpenAtStartUp(dest));
                Operator::Install();
                PrinterFailWrites(nth, times);
                EXPECT_TRUE(PrintRun(1, 1));
                EXPECT_EQ(printed(), full);
                // Only the set-up asks the operator; the rest is written again
                // silently.
                EXPECT_EQ(Operator::errors,
                          std::vector<std::string>(nth == 1 ? times : 0, NotReady));
                EXPECT_EQ(Operator::prompts.size(), 1u);
                EXPECT_EQ(ShownWindowCount(), 0);
            }
    }
}

// A printer that takes part of a write and then stops: a file size limit
// lets the stream through up to a byte and fails there; the limit is lifted
// at the next pause between retries or at the operator's key.
struct SizeLimit {
    static inline rlimit saved{};
    static inline bool on = false;
    static inline int lifted = 0;
    static inline const Backend *headless = nullptr;
    static inline Backend wrapped{};

    static void Set(rlim_t bytes) {
        rlimit r = saved;
        r.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
        on = true;
    }
    static void Lift() {
        if (!on) return;
        setrlimit(RLIMIT_FSIZE, &saved);
        on = false;
        ++lifted;
    }
    static void Delay(int ms) {
        if (ms == PrinterRetryPauseMs) Lift(); // not the explode steps of a window
        headless->delayMs(ms);
    }
    static bool Poll(std::uint16_t &code, int timeoutMs) {
        if (WindowIsShown(ErrorWindow)) Lift(); // the operator is told and answers
        return headless->pollKey(code, timeoutMs);
    }
    static void Install() {
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        headless = ActiveBackend;
        wrapped = *headless;
        wrapped.delayMs = Delay;
        wrapped.pollKey = Poll;
        UseBackend(&wrapped);
    }
    static void Remove() {
        Lift();
        std::signal(SIGXFSZ, SIG_DFL);
        if (headless) UseBackend(headless);
    }
};

TEST_F(Faults, PrinterStoppingAtAnyByteOfTwoSidesLosesAndDoublesNothing) {
    Settings.LinesPerPage = 3;
    Settings.LineWidth = 20;
    LoadPages(2);
    const std::string full = Reference(1, 2);
    const std::size_t firstSide = full.find('\x0C') + 1;
    SizeLimit::Install();
    for (std::size_t at = 1; at < full.size(); ++at) {
        SCOPED_TRACE("the printer stops at byte " + std::to_string(at));
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        SizeLimit::lifted = 0;
        SizeLimit::Set(at);
        EXPECT_TRUE(PrintRun(1, 2));
        SizeLimit::Lift();
        EXPECT_EQ(SizeLimit::lifted, 1);
        EXPECT_EQ(Printed(), full);
        // Stopped inside a side's set-up codes, the operator is asked.
        const bool inSetUp = at < 6 || (at >= firstSide && at < firstSide + 6);
        EXPECT_EQ(Operator::errors, std::vector<std::string>(inSetUp ? 1 : 0, NotReady));
        EXPECT_EQ(ShownWindowCount(), 0);
    }
    SizeLimit::Remove();
}

TEST_F(Faults, SlowPrinterThatTimesOutGetsTheWholeStream) {
    // A FIFO whose reader takes 256 bytes every 2 ms, behind a 4 KB pipe:
    // most writes time out part-way and are finished by the retries.
    LoadPages(4);
    const std::string full = Reference(1, 4);
    const std::string fifo = (dir_ / "lp").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    fcntl(rd, F_SETPIPE_SZ, 4096);
    std::string got;
    std::atomic<bool> writerGone{false};
    std::thread reader([&] {
        char buf[256];
        for (;;) {
            const ssize_t n = read(rd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            if (n == 0 && writerGone) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    SetPrinterTimeoutMs(1);
    ASSERT_TRUE(PrinterOpenAtStartUp(fifo));
    Operator::Install();
    const long before = PrinterWriteCount();
    EXPECT_TRUE(PrintRun(1, 4));
    const long writes = PrinterWriteCount() - before;
    PrinterClose();
    writerGone = true;
    reader.join();
    close(rd);
    SetPrinterTimeoutMs(30000);
    EXPECT_EQ(got, full);
    // Four pages are two sides of two writes each, when nothing stalls.
    EXPECT_GT(writes, 2 * 2) << "the printer never stopped the writer";
    // A side's set-up that finds the pipe still full counts as a printer
    // not ready; the operator's Enter tries again.
    for (const std::string &e : Operator::errors)
        EXPECT_EQ(e, NotReady);
}

TEST_F(Faults, PipeCommandGoingAwayMidPrintIsReported) {
    // Each command takes a part of the stream and ends; the next write
    // starts it anew. Whatever it took, a print that lost bytes on the way
    // must not end in silence.
    LoadPages(4);
    const std::string full = Reference(1, 4);
    const std::string out = (dir_ / "piped").string();
    for (int take : {1, 100, 5000, 9000, 13000}) {
        SCOPED_TRACE("the command takes " + std::to_string(take) + " bytes");
        std::filesystem::remove(out);
        ASSERT_TRUE(PrinterOpenAtStartUp("|head -c " + std::to_string(take) + " >>'" + out + "'"));
        Operator::Install();
        Operator::errorAnswers = {Key::Enter, Key::Esc}; // one retry, then give up
        PrintAllCommand();
        EXPECT_FALSE(PrinterCommandRunning());
        EXPECT_EQ(ShownWindowCount(), 0);
        const std::string got = Slurp(out);
        if (Operator::errors.empty())
            EXPECT_EQ(got, full) << "bytes were lost without a word";
        else
            EXPECT_EQ(Operator::errors.back(), NotReady);
    }
    // The port is whole again: a command that takes everything gets it all.
    std::filesystem::remove(out);
    ASSERT_TRUE(PrinterOpenAtStartUp("|cat >'" + out + "'"));
    Operator::Install();
    PrintAllCommand();
    EXPECT_TRUE(Operator::errors.empty());
    EXPECT_EQ(Slurp(out), full);
}

// A pipe whose command never started takes the first side into the pipe and
// drops it: that side is reported, not counted as printed.
TEST_F(Faults, PipeCommandThatCannotStartFailsTheFirstSide) {
    LoadPages(8);
    ASSERT_TRUE(PrinterOpenAtStartUp("|pfbk-no-such-command -o raw"));
    Operator::Install();
    Operator::errorAnswers = {Key::Enter, Key::Esc}; // a retry fails the same way
    PrintAllCommand();
    EXPECT_EQ(Operator::errors, (std::vector<std::string>{NotReady, NotReady}));
    EXPECT_EQ(Operator::prompts.size(), 1u) << "the run went on to the second side";
    EXPECT_FALSE(PrinterCommandRunning());
    EXPECT_EQ(ShownWindowCount(), 0);
}

// --- The page store -----------------------------------------------------

struct StoreFaults {
    static inline VArrayFileOps ops{};
    static inline int failRead = 0, failWrite = 0; // the nth call fails (0: none)
    static inline bool partly = false;             // a failing write puts half first
    static inline int reads = 0, writes = 0;

    static ssize_t Pread(int fd, void *buf, size_t n, off_t off) {
        if (++reads == failRead) {
            errno = EIO;
            return -1;
        }
        return VArrayRealFileOps().pread(fd, buf, n, off);
    }
    static ssize_t Pwrite(int fd, const void *buf, size_t n, off_t off) {
        ++writes;
        if (writes == failWrite && partly && n > 1)
            return VArrayRealFileOps().pwrite(fd, buf, n / 2, off); // the rest fails next
        if (writes == failWrite || (partly && writes == failWrite + 1)) {
            errno = ENOSPC;
            return -1;
        }
        return VArrayRealFileOps().pwrite(fd, buf, n, off);
    }
    static void Install(int nthRead, int nthWrite, bool half) {
        ops = VArrayRealFileOps();
        ops.pread = Pread;
        ops.pwrite = Pwrite;
        failRead = nthRead;
        failWrite = nthWrite;
        partly = half;
        reads = writes = 0;
        VArraySetFileOps(&ops);
    }
};

TEST_F(Faults, PageStoreFailingAtAnyPageOfALoadKeepsThePagesBefore) {
    Settings.LinesPerPage = 3;
    Settings.LineWidth = 20;
    const int pages = 6;
    std::ofstream("text.txt", std::ios::binary) << NumberedText(pages);
    for (bool half : {false, true})
        for (int nth = 1; nth <= pages + 1; ++nth) {
            SCOPED_TRACE(std::string(half ? "half of " : "") + "write " + std::to_string(nth) +
                         " fails");
            Operator::Install();
            StoreFaults::Install(0, nth, half);
            LoadText("text.txt");
            VArraySetFileOps(nullptr);
            const int kept = nth <= pages ? nth - 1 : pages;
            EXPECT_EQ(
                Operator::errors,
                std::vector<std::string>(nth <= pages ? 1 : 0, "Ошибка записи во временный файл"));
            EXPECT_FALSE(Document.NoTextLoaded);
            EXPECT_EQ(Document.PageCount, kept);
            EXPECT_EQ(ShownWindowCount(), 0);
            // The pages kept are whole; the one that failed is never fetched
            // as another page's remains.
            for (int p = 1; p <= kept; ++p) {
                ASSERT_TRUE(FetchPage(static_cast<std::int16_t>(p), 0, true));
                EXPECT_EQ(PageSlot(0, 3).str(), "p" + std::to_string(p) + "l1");
                EXPECT_EQ(PageSlot(0, 5).str(), "p" + std::to_string(p) + "l3");
            }
            if (nth <= pages) {
                EXPECT_FALSE(FetchPage(static_cast<std::int16_t>(nth), 0, false));
            }
        }
}

TEST_F(Faults, PageStoreFailingAtAnyReadOfAPrintLeavesThatHalfBlank) {
    // More pages than the store keeps in memory, so that the first ones are
    // read back from its file.
    Settings.LinesPerPage = 3;
    Settings.LineWidth = 20;
    LoadPages(260);
    const std::string full = Reference(1, 8);
    for (int nth = 1; nth <= 8; ++nth) {
        SCOPED_TRACE("read " + std::to_string(nth) + " fails");
        for (int p = 20; p <= 260; ++p) // pages 1 to 8 out of memory again
            FetchPage(static_cast<std::int16_t>(p), 0, false);
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        StoreFaults::Install(nth, 0, false);
        EXPECT_TRUE(PrintRun(1, 8));
        const int reads = StoreFaults::reads;
        VArraySetFileOps(nullptr);
        ASSERT_GE(reads, nth) << "the pages came from memory";
        EXPECT_EQ(Operator::errors, std::vector<std::string>{"Ошибка чтения из временного файла"});
        EXPECT_EQ(Operator::prompts.size(), 4u); // the run went on
        EXPECT_EQ(ShownWindowCount(), 0);
        // One page is missing from the stream, the others are all there,
        // and the sheets are the same size.
        const std::string got = Printed();
        int missing = 0;
        for (int p = 1; p <= 8; ++p)
            missing += got.find("p" + std::to_string(p) + "l1\r") == std::string::npos &&
                       got.find("p" + std::to_string(p) + "l1 ") == std::string::npos;
        EXPECT_EQ(missing, 1);
        EXPECT_EQ(std::count(got.begin(), got.end(), '\n'),
                  std::count(full.begin(), full.end(), '\n'));
    }
}

// --- Files that change under the program --------------------------------

TEST_F(Faults, SettingsFileFoundButNotOpenedLeavesTheDefaults) {
    // Start-up finds PFBK.SET, but it cannot be opened (as when it goes
    // between the look and the open): a directory by that name.
    std::filesystem::create_directory("PFBK.SET");
    Settings.LinesPerPage = 7; // not the defaults
    DisposePageStore();        // start-up makes its own
    InitProgram();
    Operator::Install();
    RunOptions run;
    bool halted = false;
    try {
        StartUp(run);
        // The About box waits for a key; the message came first.
        EXPECT_EQ(Operator::errors, std::vector<std::string>{"Не могу открыть файл"});
        SettingsRecord defaults;
        SetDefaultSettings(defaults);
        EXPECT_EQ(std::memcmp(&Settings, &defaults, sizeof defaults), 0);
        EXPECT_TRUE(WindowIsShown(DesktopWindow));
        EXPECT_EQ(ShownWindowCount(), 1);
        ShutDown();
        Halt(0);
    } catch (const HaltCalled &h) {
        halted = true;
        EXPECT_EQ(h.code, 0);
    }
    EXPECT_TRUE(halted);
    EXPECT_FALSE(std::filesystem::exists(PageStoreFileName));
    DisposeMenu(MainMenu);
}

// Cuts the text the loader holds open before its second read (through a
// descriptor of its own: the loader's is read-only).
struct Shrinking {
    static inline off_t to = 0;
    static inline int reads = 0;
    static ssize_t Read(int fd, void *buf, std::size_t n) {
        if (++reads == 2) {
            const int w = open("text.txt", O_WRONLY | O_CLOEXEC);
            if (w < 0 || ftruncate(w, to) != 0) std::abort();
            close(w);
        }
        return ::read(fd, buf, n);
    }
};

TEST_F(Faults, TextShrinkingWhileItIsReadEndsWhereTheFileNowEnds) {
    Settings.LinesPerPage = 30;
    const std::string text = NumberedText(400); // about 100 KB
    ASSERT_GT(text.size(), EncodingSampleSize + 20000);
    for (off_t to : {off_t(0), off_t(100), off_t(EncodingSampleSize), off_t(70000),
                     off_t(EncodingSampleSize + 12345)}) {
        SCOPED_TRACE("cut to " + std::to_string(to));
        std::ofstream("text.txt", std::ios::binary) << text;
        Operator::Install();
        Shrinking::to = to;
        Shrinking::reads = 0;
        TextFileIo.read = Shrinking::Read;
        LoadText("text.txt");
        UseDefaultTextFileIo();
        EXPECT_TRUE(Operator::errors.empty());
        EXPECT_FALSE(Document.NoTextLoaded);
        EXPECT_EQ(ShownWindowCount(), 0);
        // What was read: the first 64 KB, then what is left past them.
        const std::size_t kept =
            std::max<std::size_t>(EncodingSampleSize, static_cast<std::size_t>(to));
        const std::string read = text.substr(0, kept);
        const std::size_t lines = std::count(read.begin(), read.end(), '\r') +
                                  (read.back() != '\r' && read.back() != '\n'); // a cut line
        EXPECT_EQ(Document.PageCount, (lines + 29) / 30);
        ASSERT_TRUE(FetchPage(static_cast<std::int16_t>(Document.PageCount), 0, true));
    }
}

} // namespace
