#include "output/printer_port.h"

#include "document/loaded_text.h"
#include "output/printer_guard.h"
#include "ui/dos/dos_names.h"
#include "ui/ending_signals.h"
#include "ui/shown_argument.h"
#include "ui/terminal/crash_cleanup.h"

#include <algorithm>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#if __has_include("output/pdf/pdf_printer.h")
#include "output/pdf/pdf_printer.h"
#define PFBK_HAVE_PDF 1
#else
#define PFBK_HAVE_PDF 0
struct PdfPrinter;
#endif

#include "output/cups_queue.h"

extern char **environ;

namespace {

struct PortState {
    PrinterKind kind = PrinterKind::Path;
    std::string path;    // absolute, for a path or a PDF
    std::string command; // for a pipe
    int fd = -1;         // the open device, file, FIFO or pipe's write end
    bool truncatedOnce = false;
    bool isLp = false;        // a parallel printer answering LPGETSTATUS
    bool isDevice = false;    // a character or block device
    bool nonBlocking = false; // written through poll with a timeout
    pid_t child = -1;
    PdfPrinter *pdf = nullptr;
    // A write that failed part-way: what of it already went out.
    std::string pending;
    std::size_t pendingDone = 0;
    long failFrom = 0, failUntil = 0; // writes numbered [failFrom, failUntil) fail
    long writes = 0;
    // A command of the current print went away before the print was done:
    // what it had not taken yet is lost, even if a new one took the rest.
    bool commandBroke = false;
    int timeoutMs = 10000;
    bool commandErrorsShown = false;
    bool (*abandonWait)() = nullptr;
    // A CUPS queue: its name as given ("" for the default), whether it
    // takes the stream raw, and a PDF job's file while it is made.
    std::string queue;
    bool raw = false;
    bool rawJobOpen = false;
    std::string jobFile;
    int lastError = 0; // the system's reason for the last failed write
};

PortState Port;
// Chosen on the command line, before any destination is opened.
PrinterModel Model = PrinterModel::Plain;
bool Duplex = true;

#if PFBK_HAVE_PDF
PdfPrinter *OpenPdf() {
    PdfPrinterOptions o;
    o.twentyFourPin = Model == PrinterModel::TwentyFourPin;
    o.duplex = Duplex;
    o.reportErrors = Port.commandErrorsShown;
    return PdfPrinterOpen(Port.path, o);
}
#endif

bool EndsWithPdf(const std::string &s) {
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    for (char &c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".pdf";
}

void CloseFd() {
    if (Port.fd >= 0) close(Port.fd);
    Port.fd = -1;
    Port.isLp = false;
    Port.nonBlocking = false;
}

// Whether an open destination is a file the print must not overwrite.
bool Forbidden(int fd) {
    return IsProtectedOpenFile(fd, Document.Path);
}

// Opens the path. The open itself never waits (a FIFO without a reader, a
// printer that is off line): it fails now and is tried again next time. A
// file is emptied only at the first write of the run, and only once it is
// known not to be one that must be kept.
bool OpenPath() {
    if (IsProtectedFile(Port.path, Document.Path)) return false;
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    // A printer that is not plugged in has no device node; a file made in
    // its place would swallow the prints.
    if (Port.path.rfind("/dev/", 0) != 0) flags |= O_CREAT;
    if (Port.truncatedOnce) flags |= O_APPEND;
    int fd = open(Port.path.c_str(), flags, 0666);
    if (fd < 0) {
        Port.lastError = errno;
        return false;
    }
    if (Forbidden(fd)) {
        close(fd);
        return false;
    }
    struct stat st;
    if (!Port.truncatedOnce && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    Port.truncatedOnce = true;
    Port.fd = fd;
    const bool known = fstat(fd, &st) == 0;
    bool fifo = known && S_ISFIFO(st.st_mode);
    Port.isDevice = known && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
    if (known && S_ISCHR(st.st_mode)) {
        int status = 0;
        if (ioctl(fd, LPGETSTATUS, &status) == 0) {
            Port.isLp = true;
            // Report errors instead of waiting inside the driver for the
            // printer to come back.
            ioctl(fd, LPABORT, 1);
        }
    }
    if (fifo) {
        Port.nonBlocking = true;
    } else {
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return true;
}

bool LpReady() {
    int status = 0;
    if (ioctl(Port.fd, LPGETSTATUS, &status) != 0) return false;
    bool paperOut = status & LP_POUTPA;
    bool selected = status & LP_PSELECD;
    bool errorLine = !(status & LP_PERRORP); // active low
    return !paperOut && selected && !errorLine;
}

// Waits for the command; with a limit, ends it after that long. Gives
// whether it ended with status 0.
bool ReapChild(int limitMs) {
    if (Port.child < 0) return true;
    int status = 0;
    pid_t r = 0;
    for (int waited = 0;;) {
        r = waitpid(Port.child, &status, limitMs < 0 ? 0 : WNOHANG);
        if (r == Port.child || (r < 0 && errno != EINTR)) break;
        if (r == 0) {
            if (waited >= limitMs) {
                kill(-Port.child, SIGTERM); // the command's whole group, not only its shell
                while (waitpid(Port.child, &status, 0) < 0 && errno == EINTR) {
                }
                Port.child = -1;
                return false;
            }
            struct timespec ts = {0, 10 * 1000 * 1000};
            nanosleep(&ts, nullptr);
            waited += 10;
        }
    }
    Port.child = -1;
    return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr int ExitWaitMs = 30000;  // after its input is closed
constexpr int BrokenWaitMs = 1000; // after it has stopped reading

// From a crash's signal handler: the command's whole group goes with the
// program instead of living on as orphans (kill is safe there).
void EndCommandGroupAtCrash() {
    const pid_t child = Port.child;
    if (child > 0) kill(-child, SIGTERM);
}

bool StartCommand() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The command's own chatter (a spooler's job number) must not land on
    // the program's screen.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!Port.commandErrorsShown)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // A group of its own, so that whatever the shell starts can be ended
    // with it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);
    char sh[] = "sh", dashC[] = "-c";
    std::string cmd = Port.command;
    char *argv[] = {sh, dashC, cmd.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return false;
    }
    Port.child = pid;
    AddCrashCleanup(EndCommandGroupAtCrash);
    Port.fd = fds[1];
    int fl = fcntl(Port.fd, F_GETFL);
    if (fl >= 0) fcntl(Port.fd, F_SETFL, fl | O_NONBLOCK);
    Port.nonBlocking = true;
    // A new command has seen nothing of an earlier, broken one.
    Port.pending.clear();
    Port.pendingDone = 0;
    return true;
}

// Waits until the fd takes bytes again, in slices, so that the operator can
// give up (a key waiting) long before the printer counts as not ready.
bool WaitForRoom() {
    constexpr int SliceMs = 100;
    for (int waited = 0; waited < Port.timeoutMs;) {
        struct pollfd p = {Port.fd, POLLOUT, 0};
        const int slice = std::min(SliceMs, Port.timeoutMs - waited);
        int r = poll(&p, 1, slice);
        if (r < 0 && errno == EINTR) continue;
        if (r != 0) return r > 0;
        waited += slice;
        if (Port.abandonWait && Port.abandonWait()) return false;
    }
    return false;
}

// Writes data[done..] to the open fd; done tells how far it got.
bool WriteFd(const char *data, std::size_t len, std::size_t &done) {
    while (done < len) {
        ssize_t n = write(Port.fd, data + done, len - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Port.nonBlocking) {
            if (!WaitForRoom()) return false; // no room for too long, or the operator gave up
            continue;                         // room, or an error the next write reports
        }
        return false;
    }
    return true;
}

// Whether the PDF destination is a file the print must not overwrite: the
// text being printed, the settings file or the page store.
bool PdfForbidden() {
    return Port.kind == PrinterKind::Pdf && IsProtectedFile(Port.path, Document.Path);
}

bool WritePdf(std::string_view bytes) {
#if PFBK_HAVE_PDF
    // Opened by the first write of a print, like a file, once it is known
    // not to be one that must be kept.
    if (!Port.pdf && !PdfForbidden()) {
        errno = 0;
        Port.pdf = OpenPdf();
        if (!Port.pdf) Port.lastError = errno;
    }
    if (!Port.pdf) return false;
    return PdfPrinterWrite(Port.pdf, reinterpret_cast<const std::uint8_t *>(bytes.data()),
                           bytes.size());
#else
    (void)bytes;
    return false;
#endif
}

void ReportCups(const std::string &reason) {
    if (!Port.commandErrorsShown) return; // the screen is the program's
    const std::string queue = Port.queue.empty() ? "по умолчанию" : ShownArgument(Port.queue);
    std::fprintf(stderr, "pfbk: очередь CUPS %s: %s\n", queue.c_str(), reason.c_str());
}

constexpr const char *JobTitle = "pfbk";

// The first write of a print command finds the queue, so that a missing one
// is known before anything is made; a PDF job is rendered into a file of its
// own until the command ends.
bool WriteCups(std::string_view bytes) {
    std::string reason, name;
    if (Port.raw) {
        if (!Port.rawJobOpen) {
            if (!CupsFindQueue(Port.queue, name, reason) ||
                !CupsStartRawJob(name, JobTitle, reason)) {
                ReportCups(reason);
                return false;
            }
            Port.path = name;
            Port.rawJobOpen = true;
        }
        bool ok = CupsWriteRawJob(bytes.data(), bytes.size(), reason);
        // A side ends with its form feed: it is printed now, not at the end
        // of the whole print.
        if (ok && !bytes.empty() && bytes.back() == '\x0C') {
            Port.rawJobOpen = false;
            ok = CupsFinishRawJob(Port.path, reason);
        }
        if (!ok) {
            // A job cut off by a failed write is cancelled, not left open
            // and half made on the scheduler (after a failed finish there is
            // none left to cancel).
            CupsCancelRawJob(Port.path);
            Port.rawJobOpen = false;
            ReportCups(reason);
        }
        return ok;
    }
#if PFBK_HAVE_PDF
    if (!Port.pdf) {
        if (!CupsFindQueue(Port.queue, name, reason)) {
            ReportCups(reason);
            return false;
        }
        const char *tmp = std::getenv("TMPDIR");
        std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/pfbk-job-XXXXXX.pdf";
        const int fd = mkstemps(file.data(), 4);
        if (fd < 0) {
            ReportCups(std::string("нет места для задания: ") + std::strerror(errno));
            return false;
        }
        close(fd);
        Port.jobFile = file;
        Port.path = file;
        Port.pdf = OpenPdf();
        if (!Port.pdf) {
            unlink(file.c_str());
            Port.jobFile.clear();
            return false;
        }
    }
    return WritePdf(bytes);
#else
    return false;
#endif
}

// The print command's job goes to the queue: a PDF that holds at least one
// side, or the rest of a raw side stopped half-way.
bool EndCupsJob() {
    std::string reason, name;
    if (Port.raw) {
        if (!Port.rawJobOpen) return true;
        Port.rawJobOpen = false;
        if (CupsFinishRawJob(Port.path, reason)) return true;
        ReportCups(reason);
        return false;
    }
    bool ok = true;
#if PFBK_HAVE_PDF
    if (Port.pdf) {
        ok = PdfPrinterClose(Port.pdf);
        Port.pdf = nullptr;
    }
#endif
    if (Port.jobFile.empty()) return ok;
    struct stat st;
    if (ok && stat(Port.jobFile.c_str(), &st) == 0 && st.st_size > 0) {
        ok = CupsFindQueue(Port.queue, name, reason) &&
             CupsSubmitPdf(name, Port.jobFile, JobTitle, Duplex, reason) != 0;
        if (!ok) ReportCups(reason);
    }
    unlink(Port.jobFile.c_str());
    Port.jobFile.clear();
    return ok;
}

// One write of the print: bytes[done..] to the destination, done advanced
// by what went out.
bool WriteTo(std::string_view bytes, std::size_t &done) {
    if (Port.kind == PrinterKind::Pdf) {
        if (!WritePdf(bytes.substr(done))) return false;
        done = bytes.size();
        return true;
    }
    if (Port.kind == PrinterKind::Cups) {
        if (!WriteCups(bytes.substr(done))) return false;
        done = bytes.size();
        return true;
    }
    if (Port.fd < 0) {
        bool opened = Port.kind == PrinterKind::Pipe ? StartCommand() : OpenPath();
        if (!opened) return false;
        if (Port.kind == PrinterKind::Pipe) done = 0;
    }
    if (Port.isLp && !LpReady()) {
        CloseFd();
        return false;
    }
    if (WriteFd(bytes.data(), bytes.size(), done)) return true;
    if (Port.kind == PrinterKind::Path)
        Port.lastError = errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno;
    // Opened again on the next try: a printer switched on or a command
    // started anew by then is used.
    if (Port.kind == PrinterKind::Pipe && errno == EPIPE) {
        Port.commandBroke = true;
        CloseFd();
        ReapChild(BrokenWaitMs);
    } else if (Port.kind == PrinterKind::Path) {
        CloseFd();
    }
    return false;
}

// As WriteTo, with the system's reason kept where the open or the write of
// a device, a file or a PDF gave one (a refused file, a command and a queue
// have none, or tell theirs themselves).
bool WriteFrom(std::string_view bytes, std::size_t &done) {
    Port.lastError = 0;
    return WriteTo(bytes, done);
}

bool FailedBySeam() {
    ++Port.writes;
    return Port.writes >= Port.failFrom && Port.writes < Port.failUntil;
}

} // namespace

bool PrinterOpenAtStartUp(const std::string &dest) {
    PrinterClose();
    int timeout = Port.timeoutMs;
    bool errorsShown = Port.commandErrorsShown;
    bool (*abandon)() = Port.abandonWait;
    Port = PortState();
    Port.timeoutMs = timeout;
    Port.commandErrorsShown = errorsShown;
    Port.abandonWait = abandon;
    IgnoreWriteSignals(); // also when the port is opened without main, as in the tests
    std::string d = dest.empty() ? std::string(DefaultPrinter) : dest;
    if (d.rfind("cups:", 0) == 0) {
        Port.kind = PrinterKind::Cups;
        Port.queue = d.substr(5);
        const std::size_t colon = Port.queue.rfind(':');
        if (colon != std::string::npos && Port.queue.substr(colon) == ":raw") {
            Port.raw = true;
            Port.queue.resize(colon);
        }
        return true;
    }
    if (d[0] == '|') {
        Port.kind = PrinterKind::Pipe;
        Port.command = d.substr(1);
        return true;
    }
    Port.path = AbsolutePath(d);
    // Both are opened by the first write of a print (a file emptied then).
    Port.kind = EndsWithPdf(d) ? PrinterKind::Pdf : PrinterKind::Path;
    return true;
}

int PrinterLastError() {
    return Port.lastError;
}

PrinterKind PrinterDestinationKind() {
    return Port.kind;
}

void SetPrinterModel(PrinterModel m) {
    Model = m;
}

PrinterModel PrinterModelInUse() {
    return Model;
}

void SetPrinterDuplex(bool twoSided) {
    Duplex = twoSided;
}

bool PrinterTakesPaper() {
    return Port.kind != PrinterKind::Pdf && !(Port.kind == PrinterKind::Cups && !Port.raw);
}

bool PrinterWrite(const std::string &bytes) {
    if (FailedBySeam()) return false;
    std::size_t done = 0;
    if (Port.pendingDone > 0 && bytes == Port.pending) done = Port.pendingDone;
    Port.pending.clear();
    Port.pendingDone = 0;
    if (WriteFrom(bytes, done)) return true;
    if (done > 0 && done < bytes.size()) {
        Port.pending = bytes;
        Port.pendingDone = done;
    }
    return false;
}

bool PrinterWriteFrom(std::string_view bytes, std::size_t &done) {
    if (FailedBySeam()) return false;
    if (done >= bytes.size()) return true;
    return WriteFrom(bytes, done);
}

bool PrinterTakesWholeSides() {
    if (Port.kind != PrinterKind::Path) return true;
    if (Port.fd >= 0) return !Port.isDevice;
    struct stat st;
    if (stat(Port.path.c_str(), &st) != 0) return Port.path.rfind("/dev/", 0) != 0;
    return !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

namespace {
// Bytes written into the pipe that its command has not read yet.
int UnreadInPipe() {
    int unread = 0;
    if (Port.fd < 0 || ioctl(Port.fd, FIONREAD, &unread) != 0) return 0;
    return unread;
}
} // namespace

SideFate PrinterSideFate() {
    if (Port.kind != PrinterKind::Pipe || Port.child < 0) return SideFate::Taken;
    for (int waited = 0;; waited += 10) {
        int status = 0;
        if (waitpid(Port.child, &status, WNOHANG) == Port.child) {
            // Gone: the side counts only if it took every byte and ended well.
            const bool ok = UnreadInPipe() == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            CloseFd();
            Port.child = -1;
            Port.pending.clear();
            Port.pendingDone = 0;
            return ok ? SideFate::Taken : SideFate::Lost;
        }
        if (UnreadInPipe() == 0) return SideFate::Taken;
        if (waited >= Port.timeoutMs) {
            // A command that takes nothing for this long is not a printer
            // that is ready; the side is sent again to a new one.
            PrinterStopCommand();
            return SideFate::Lost;
        }
        if (Port.abandonWait && Port.abandonWait()) return SideFate::Interrupted;
        struct timespec ts = {0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

bool PrinterCompleteSoFar() {
#if PFBK_HAVE_PDF
    if (Port.kind == PrinterKind::Pdf && Port.pdf) return PdfPrinterComplete(Port.pdf);
#endif
    return true;
}

bool PrinterCommandRunning() {
    return Port.kind == PrinterKind::Pipe && Port.child >= 0;
}

bool PrinterEndCommand(bool stoppedByOperator) {
#if PFBK_HAVE_PDF
    // A side left unfinished by Esc comes out, so the next command starts
    // on a fresh sheet as it would on the printer.
    // The PDF is then made whole, so it can be read while the program runs.
    if (Port.kind == PrinterKind::Pdf)
        return !Port.pdf || (PdfPrinterEject(Port.pdf) && PdfPrinterComplete(Port.pdf));
#endif
    if (Port.kind == PrinterKind::Cups) return EndCupsJob();
    const bool broke = Port.commandBroke;
    Port.commandBroke = false;
    if (Port.kind != PrinterKind::Pipe || Port.child < 0) {
        if (Port.kind == PrinterKind::Pipe) CloseFd();
        return !broke;
    }
    // The command gets the time to take what is still in the pipe before
    // its input ends; bytes left there by a command that has gone are lost.
    // A print the operator stopped does not wait long for a command that has
    // stopped taking bytes.
    const int limitMs = stoppedByOperator ? BrokenWaitMs : ExitWaitMs;
    int status = 0, waited = 0;
    bool exited = false;
    for (;; waited += 10) {
        exited = waitpid(Port.child, &status, WNOHANG) == Port.child;
        if (exited || waited >= limitMs || UnreadInPipe() == 0) break;
        struct timespec ts = {0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    if (exited) {
        const bool lost = UnreadInPipe() > 0;
        CloseFd();
        Port.child = -1;
        Port.pending.clear();
        Port.pendingDone = 0;
        return !broke && !lost && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    CloseFd();
    Port.pending.clear();
    Port.pendingDone = 0;
    return ReapChild(limitMs - waited) && !broke;
}

namespace {
// A queue's job half made is given up: the user ended the program, and a
// booklet cut short is paper wasted.
void DropCupsJob() {
    if (Port.raw) {
        if (Port.rawJobOpen) CupsCancelRawJob(Port.path);
        Port.rawJobOpen = false;
        return;
    }
#if PFBK_HAVE_PDF
    if (Port.pdf) PdfPrinterClose(Port.pdf);
    Port.pdf = nullptr;
#endif
    if (!Port.jobFile.empty()) unlink(Port.jobFile.c_str());
    Port.jobFile.clear();
}
} // namespace

void PrinterStopCommand() {
    if (Port.kind == PrinterKind::Cups) DropCupsJob();
    if (Port.kind != PrinterKind::Pipe || Port.child < 0) return;
    CloseFd();
    kill(-Port.child, SIGTERM);
    int status = 0;
    for (int waited = 0; waitpid(Port.child, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= 300) {
            kill(-Port.child, SIGKILL);
            waitpid(Port.child, &status, 0);
            break;
        }
        struct timespec ts = {0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    // Whatever the shell left in the group goes with it.
    kill(-Port.child, SIGKILL);
    Port.child = -1;
    Port.pending.clear();
    Port.pendingDone = 0;
}

bool PrinterClose() {
    bool ok = true;
    if (Port.kind == PrinterKind::Pipe || Port.kind == PrinterKind::Cups) {
        ok = PrinterEndCommand();
    } else {
        if (Port.fd >= 0 && close(Port.fd) != 0) ok = false;
        Port.fd = -1;
    }
#if PFBK_HAVE_PDF
    if (Port.pdf) {
        ok = PdfPrinterClose(Port.pdf) && ok;
        Port.pdf = nullptr;
    }
#endif
    return ok;
}

void PrinterRecheckGuard() {
    // A destination left open by an earlier print may be the text loaded
    // since: it is let go, and the next write refuses to open it.
    if (Port.kind == PrinterKind::Path && Port.fd >= 0 && Forbidden(Port.fd)) CloseFd();
#if PFBK_HAVE_PDF
    if (Port.pdf && PdfForbidden()) {
        PdfPrinterClose(Port.pdf);
        Port.pdf = nullptr;
    }
#endif
}

void SetPrinterCommandErrorsShown(bool shown) {
    Port.commandErrorsShown = shown;
}

void SetPrinterWaitAbandon(bool (*abandon)()) {
    Port.abandonWait = abandon;
}

void SetPrinterTimeoutMs(int ms) {
    Port.timeoutMs = ms;
}

void PrinterFailWrites(int nth, int count) {
    if (nth <= 0 || count == 0) {
        Port.failFrom = Port.failUntil = 0;
        return;
    }
    Port.failFrom = Port.writes + nth;
    Port.failUntil = count < 0 ? LONG_MAX : Port.failFrom + count;
}

long PrinterWriteCount() {
    return Port.writes;
}
