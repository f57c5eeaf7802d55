#include "output/pdf/pdf_printer.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/pdf_sheet_renderer.h"
#include "ui/shown_argument.h"

struct PdfPrinter {
    PdfPrinterOptions options;
    std::string path;
    pid_t renderer = -1;
    int socket = -1;
    // The file being written (or the device), kept to put it back at its
    // last complete revision when the renderer dies.
    int fd = -1;
    int dir = -1;         // the PDF's directory, for a file (-1 for a device or a pipe)
    std::string base;     // the PDF's name in dir
    std::string hidden;   // the new file's name until it takes base, where it has one
    bool regular = false; // a plain file (not a device or a pipe)
    bool named = false;   // the file is at its name: a revision of it is complete
    std::uint64_t completeSize = 0;
    std::string pending; // the side being sent, handed over at its form feed
    bool failed = false;
    bool midSheet = false;     // bytes were written since the last form feed
    bool commandEnded = false; // completed since the last write: the next one starts a command
    int error = 0;
};

namespace {

constexpr std::uint8_t FormFeed = 0x0C;
constexpr std::size_t HandOverSize = 64 * 1024;
// Renderer to program: Completed, or Broken with the system's reason (an int).
constexpr char Completed = 'K', Broken = 'F';
constexpr std::uint8_t StreamBytes = 'D', TakeOut = 'E'; // program to renderer
constexpr std::uint8_t Complete = 'C';                   // answered with Completed or Broken
// How long the renderer may go on finishing the PDF once the program is gone.
constexpr unsigned OrphanSeconds = 10;

bool HiddenNamesOnly = false; // the tests' stand-in for a file system without unnamed files

// The hidden name a new PDF has until it takes its own.
std::string HiddenName(const std::string &base, pid_t pid) {
    return "." + base + ".pfbk" + std::to_string(pid);
}

void Say(bool report, const std::string &what) {
    if (report) std::fprintf(stderr, "pfbk: %s\n", what.c_str());
}

// --- The renderer process ---------------------------------------------------

struct RendererJob {
    int fd, dir;
    std::string base, hidden;
    bool regular, named;
    PdfLayout layout;
    bool reportErrors;
    bool started;
    bool failed;
    int error;
    PdfSheetRenderer pdf;
};

void Fail(RendererJob &job, int error) {
    job.failed = true;
    if (!job.error) job.error = error;
}

void TakeSheet(void *context, const EscpSheet &sheet) {
    auto &job = *static_cast<RendererJob *>(context);
    if (job.failed) return;
    if (!job.started) {
        job.started = true;
        if (!PdfRendererOpen(job.pdf, job.fd, job.layout)) {
            // A library that cannot be opened is not a font to look for.
            std::string library;
            Say(job.reportErrors,
                !FontconfigOpened(library) || !FontSubsetterOpened(library)
                    ? "для PDF " + library
                    : "для PDF нет моноширинного шрифта TrueType или CFF с кириллицей");
            Fail(job, 0);
            return;
        }
    }
    if (!PdfRendererAddSheet(job.pdf, sheet)) Fail(job, job.pdf.file.error);
}

// The new file takes the PDF's name, in place of whatever is there: linked
// under its hidden name first, where it has none, then renamed over it.
bool TakeName(RendererJob &job) {
    if (job.named || !job.regular) return true;
    std::string hidden = job.hidden;
    if (hidden.empty()) {
        hidden = HiddenName(job.base, getpid());
        unlinkat(job.dir, hidden.c_str(), 0);
        if (linkat(job.fd, "", job.dir, hidden.c_str(), AT_EMPTY_PATH) != 0) {
            // Without the right to link a descriptor, through its /proc name.
            char proc[64];
            std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", job.fd);
            if (linkat(AT_FDCWD, proc, job.dir, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                Fail(job, errno);
                return false;
            }
        }
    }
    if (renameat(job.dir, hidden.c_str(), job.dir, job.base.c_str()) != 0) {
        Fail(job, errno);
        if (job.hidden.empty()) unlinkat(job.dir, hidden.c_str(), 0);
        return false;
    }
    job.named = true;
    return true;
}

bool CompleteJob(RendererJob &job) {
    if (!job.started || job.failed) return !job.failed;
    if (!PdfRendererComplete(job.pdf)) {
        if (!job.pdf.brokenFont.empty())
            Say(job.reportErrors, "PDF: шрифт " + ShownArgument(job.pdf.brokenFont) +
                                      " испорчен, встроить его в PDF нельзя");
        Fail(job, job.pdf.file.error);
        return false;
    }
    return TakeName(job);
}

void Answer(int sock, const RendererJob &job) {
    char b[1 + sizeof(int)] = {job.failed ? Broken : Completed};
    std::memcpy(b + 1, &job.error, sizeof(int));
    send(sock, b, job.failed ? sizeof b : 1, MSG_NOSIGNAL);
}

// The program is gone: the PDF is finished within a few seconds, or not at
// all (a write that never returns).
void ParentGone(int) {
    alarm(OrphanSeconds);
}

// The renderer is nobody's to stop but its input's end: keyboard and hang-up
// signals meant for the program pass it by, and the program's own handlers
// (which restore the terminal and remove the page store) are not its. A
// group of its own keeps it from a kill meant for the program's group, so
// that the PDF is finished whole; a file too large is a write that fails.
void DetachSignals(pid_t parent) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
    struct sigaction ign = dfl;
    ign.sa_handler = SIG_IGN;
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ})
        sigaction(s, &ign, nullptr);
    struct sigaction gone = dfl;
    gone.sa_handler = ParentGone;
    sigaction(SIGUSR1, &gone, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    if (getppid() != parent) alarm(OrphanSeconds);
}

void CloseAllBut(std::initializer_list<int> keep) {
    for (int fd = 3; fd < 1024; ++fd)
        if (std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
    close_range(1024, ~0u, 0);
}

[[noreturn]] void RunRenderer(int sock, const PdfPrinter &p, pid_t parent) {
    DetachSignals(parent);
    CloseAllBut({sock, p.fd, p.dir});
    // Each page's compressor takes a few hundred kilobytes and gives them
    // back. The heap keeps them: left to itself, the allocator returned the
    // heap's top to the system after every page and faulted it in again for
    // the next (a third of the time of a long PDF, measured).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    static RendererJob job; // static: the sheets may be large, the stack is not
    job.fd = p.fd;
    job.dir = p.dir;
    job.base = p.base;
    job.hidden = p.hidden;
    job.regular = p.regular;
    job.named = p.named;
    job.layout = PdfLayout{p.options.paper, p.options.duplex};
    job.reportErrors = p.options.reportErrors;
    job.started = job.failed = false;
    job.error = 0;
    static EscpInterpreter interpreter;
    EscpInit(interpreter, TakeSheet, &job);
    interpreter.twentyFourPin = p.options.twentyFourPin;
    interpreter.boundless = true;
    // One message per hand-over: its kind, then its bytes.
    static std::uint8_t message[1 + HandOverSize];
    for (;;) {
        const ssize_t n = recv(sock, message, sizeof message, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (message[0] == StreamBytes)
            EscpFeed(interpreter, message + 1, static_cast<std::size_t>(n - 1));
        else if (message[0] == TakeOut)
            EscpTakeOut(interpreter);
        else if (message[0] == Complete && CompleteJob(job))
            Answer(sock, job);
        if (job.failed) {
            // Told now, so that the program's next write fails.
            Answer(sock, job);
            break;
        }
    }
    if (!job.failed) EscpFinish(interpreter);
    if (job.started && !job.failed) {
        if (PdfRendererClose(job.pdf))
            TakeName(job);
        else
            Fail(job, job.pdf.file.error);
    }
    // A PDF that could not be finished goes back to what it was when last
    // complete; one that never was goes without a trace.
    if (job.failed && job.named && job.started)
        if (ftruncate(job.fd, static_cast<off_t>(PdfFileCompleteSize(job.pdf.file))) != 0)
            Fail(job, errno);
    if (!job.named && !job.hidden.empty()) unlinkat(job.dir, job.hidden.c_str(), 0);
    if (close(job.fd) != 0 && job.started) Fail(job, errno);
    Answer(sock, job);
    _exit(job.failed ? 1 : 0);
}

// --- The program's side -----------------------------------------------------

bool SendMessage(int sock, std::uint8_t kind, const char *data, std::size_t size) {
    iovec parts[2] = {{&kind, 1}, {const_cast<char *>(data), size}};
    msghdr m = {};
    m.msg_iov = parts;
    m.msg_iovlen = size ? 2 : 1;
    for (;;) {
        const ssize_t n = sendmsg(sock, &m, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(1 + size);
    }
}

// The renderer's answer, read into p; false for Broken or none.
bool ReadAnswer(PdfPrinter *p, int flags) {
    char b[1 + sizeof(int)] = {};
    ssize_t n;
    while ((n = recv(p->socket, b, sizeof b, flags)) < 0 && errno == EINTR) {
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true; // nothing said yet
    if (n >= 1 && b[0] == Completed) return true;
    if (n == static_cast<ssize_t>(sizeof b) && b[0] == Broken)
        std::memcpy(&p->error, b + 1, sizeof(int));
    return false;
}

// The renderer died without a last word: the file goes back to its last
// complete revision, or, never named, goes.
void RendererDied(PdfPrinter *p, int status) {
    if (p->regular && p->named && ftruncate(p->fd, static_cast<off_t>(p->completeSize)) != 0)
        p->error = errno;
    if (p->regular && !p->named && !p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
    if (WIFSIGNALED(status))
        Say(p->options.reportErrors,
            "PDF: запись PDF прервана (сигнал " + std::to_string(WTERMSIG(status)) + ")");
}

// Waits for a renderer that has gone; one that died without a last word
// has its file put back at once.
void Reap(PdfPrinter *p, bool saidLastWord) {
    if (p->renderer < 0) return;
    int status = 0;
    while (waitpid(p->renderer, &status, 0) < 0 && errno == EINTR) {
    }
    p->renderer = -1;
    if (!saidLastWord) RendererDied(p, status);
}

// Whether the renderer has given up (it says so, or it is gone).
bool RendererBroke(PdfPrinter *p) {
    if (p->renderer < 0) return true;
    char b;
    const ssize_t n = recv(p->socket, &b, 1, MSG_DONTWAIT | MSG_PEEK);
    if (n == 1 && b == Broken) ReadAnswer(p, MSG_DONTWAIT);
    if (n == 0) Reap(p, false);
    return n == 0 || (n == 1 && b == Broken) ||
           (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The renderer's health is asked once per hand-over, not per write.
bool HandOver(PdfPrinter *p) {
    if (!p->failed && !p->pending.empty() && RendererBroke(p)) p->failed = true;
    for (std::size_t at = 0; at < p->pending.size() && !p->failed; at += HandOverSize) {
        const std::size_t n = std::min(HandOverSize, p->pending.size() - at);
        if (!SendMessage(p->socket, StreamBytes, p->pending.data() + at, n)) p->failed = true;
    }
    p->pending.clear();
    return !p->failed;
}

void CloseFds(PdfPrinter *p) {
    for (int *fd : {&p->socket, &p->fd, &p->dir}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

// Makes the file (without a name, where it can be) and starts its renderer.
bool Begin(PdfPrinter *p) {
    p->named = p->failed = p->midSheet = p->commandEnded = false;
    p->completeSize = 0;
    p->hidden.clear();
    p->pending.clear();
    p->error = 0;
    struct stat st;
    const bool exists = stat(p->path.c_str(), &st) == 0;
    p->regular = !exists || S_ISREG(st.st_mode);
    if (!p->regular) {
        // Without a reader a named pipe is not ready, rather than a hang.
        p->fd = open(p->path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (p->fd < 0) return false;
        fcntl(p->fd, F_SETFL, fcntl(p->fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        // A link to a PDF: the PDF it points to is the one replaced.
        std::string target = p->path;
        if (exists)
            if (char *real = realpath(p->path.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        const std::size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        p->base = slash == std::string::npos ? target : target.substr(slash + 1);
        p->dir = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (p->dir < 0 || p->base.empty()) {
            if (p->base.empty()) errno = EISDIR;
            CloseFds(p);
            return false;
        }
        p->fd = HiddenNamesOnly ? -1 : openat(p->dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (HiddenNamesOnly ||
            (p->fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
            p->hidden = HiddenName(p->base, getpid());
            unlinkat(p->dir, p->hidden.c_str(), 0);
            p->fd = openat(p->dir, p->hidden.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }
        if (p->fd < 0) {
            const int e = errno;
            CloseFds(p);
            errno = e;
            return false;
        }
        // What replaces a PDF is no more readable than it was, and keeps
        // its owner where the system lets it.
        if (exists) {
            const int kept = fchown(p->fd, st.st_uid, st.st_gid) == 0 ? 07777 : 0777;
            fchmod(p->fd, st.st_mode & kept);
        }
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        const int e = errno;
        if (!p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
        CloseFds(p);
        errno = e;
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        RunRenderer(sv[1], *p, parent);
    }
    const int e = errno;
    close(sv[1]);
    if (pid < 0) {
        close(sv[0]);
        if (!p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
        CloseFds(p);
        errno = e;
        return false;
    }
    p->renderer = pid;
    p->socket = sv[0];
    return true;
}

// Ends the renderer and waits for its last word: whether the PDF is
// complete.
bool End(PdfPrinter *p) {
    bool ok = !p->failed && HandOver(p);
    shutdown(p->socket, SHUT_WR);
    char last = 0;
    for (;;) {
        char b[1 + sizeof(int)];
        const ssize_t n = recv(p->socket, b, sizeof b, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        last = b[0];
        if (last == Broken && n == static_cast<ssize_t>(sizeof b) && !p->error)
            std::memcpy(&p->error, b + 1, sizeof(int));
    }
    Reap(p, last != 0);
    if (last != Completed) ok = false;
    CloseFds(p);
    return ok;
}

// Whether the PDF is still at its name as this program left it: the same
// file, of the same length.
bool StillAtName(const PdfPrinter *p) {
    if (!p->regular || !p->named) return true;
    struct stat at, own;
    if (fstat(p->fd, &own) != 0) return false;
    const std::string name = p->base;
    if (fstatat(p->dir, name.c_str(), &at, 0) != 0) return false;
    return at.st_dev == own.st_dev && at.st_ino == own.st_ino &&
           static_cast<std::uint64_t>(at.st_size) == p->completeSize;
}

} // namespace

PdfPrinter *PdfPrinterOpen(const std::string &path, const PdfPrinterOptions &options) {
    auto *p = new PdfPrinter;
    p->options = options;
    p->path = path;
    if (!Begin(p)) {
        const int e = errno;
        delete p;
        errno = e;
        return nullptr;
    }
    return p;
}

bool PdfPrinterWrite(PdfPrinter *p, const std::uint8_t *data, std::size_t size) {
    if (!p) return false;
    if (p->commandEnded) {
        // A new print command: after a failure, or where the PDF is no
        // longer what this program left at its name, a new PDF is begun
        // there; the old file is not touched.
        p->commandEnded = false;
        if (p->failed || !StillAtName(p)) {
            End(p);
            if (!Begin(p)) {
                p->error = errno;
                p->failed = true;
            }
        }
    }
    if (p->failed) return false;
    p->pending.append(reinterpret_cast<const char *>(data), size);
    if (size) p->midSheet = data[size - 1] != FormFeed;
    if (std::memchr(data, FormFeed, size) || p->pending.size() >= HandOverSize) return HandOver(p);
    return true;
}

bool PdfPrinterEject(PdfPrinter *p) {
    if (p) p->commandEnded = true;
    if (!p || p->failed || RendererBroke(p)) {
        if (p) p->failed = true;
        return false;
    }
    if (!p->midSheet) return true;
    p->midSheet = false;
    if (HandOver(p) && !SendMessage(p->socket, TakeOut, nullptr, 0)) p->failed = true;
    return !p->failed;
}

bool PdfPrinterComplete(PdfPrinter *p) {
    if (!p) return false;
    p->commandEnded = true;
    if (p->failed || !HandOver(p) || !SendMessage(p->socket, Complete, nullptr, 0)) {
        p->failed = true;
        return false;
    }
    // The program waits for the file to be whole, so that it can be read as
    // soon as the command is back at the menu.
    if (!ReadAnswer(p, 0)) {
        p->failed = true;
        RendererBroke(p); // one that died is reaped now, and its file put back
        return false;
    }
    struct stat st;
    if (p->regular && fstat(p->fd, &st) == 0) {
        p->completeSize = static_cast<std::uint64_t>(st.st_size);
        struct stat at;
        p->named = p->named || (fstatat(p->dir, p->base.c_str(), &at, 0) == 0 &&
                                at.st_dev == st.st_dev && at.st_ino == st.st_ino);
    }
    return true;
}

int PdfPrinterError(const PdfPrinter *p) {
    return p ? p->error : 0;
}

bool PdfPrinterClose(PdfPrinter *p) {
    if (!p) return false;
    const bool ok = End(p);
    delete p;
    return ok;
}

void PdfPrinterClearLeftovers(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix =
        "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".pfbk";
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        // Only a run that is gone left it, and only ours is ours to remove.
        const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        struct stat st;
        if (pid <= 0 || (kill(pid, 0) == 0 || errno != ESRCH)) continue;
        if (fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        unlinkat(dirfd(d), name.c_str(), 0);
    }
    closedir(d);
}

void PdfPrinterUseHiddenNames(bool hidden) {
    HiddenNamesOnly = hidden;
}
