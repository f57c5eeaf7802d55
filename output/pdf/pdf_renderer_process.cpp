// The renderer process: the program's sheet sides come in through the
// socket and the sheet renderer draws them into the PDF. It lives apart from the program so that
// the PDF is finished even when the program dies.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "base/shown_argument.h"
#include "base/utf8.h"
#include "output/pdf/bidi.h"
#include "output/pdf/font_face.h"
#include "output/pdf/font_files.h"
#include "output/pdf/pdf_printer_record.h"
#include "output/pdf/pdf_sheet_renderer.h"
#include "output/pdf/pdf_side_message.h"

namespace {

// How long the renderer may go on finishing the PDF once the program is gone.
constexpr unsigned OrphanSeconds = 10;

struct RendererJob {
    int fd, dir;
    int lock; // what held the name before the file took it, let go once it has
    std::string lockName;
    std::string base, hidden;
    bool regular, named;
    PdfLayout layout;
    void (*tell)(const std::string &);
    bool started;
    bool failed;
    int error;
    PdfSheetRenderer pdf;
};

void Fail(RendererJob &job, int error) {
    job.failed = true;
    if (!job.error) job.error = error;
}

bool SameFamily(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void TakeSide(RendererJob &job, const SheetSide &side) {
    if (job.failed || side.geometry.slots == 0) return;
    if (!job.started) {
        job.started = true;
        if (!PdfRendererOpen(job.pdf, job.fd, job.layout)) {
            // A library that cannot be opened is not a font to look for.
            std::string library;
            PdfSay(job.tell, !FontconfigOpened(library) || !FontSubsetterOpened(library)
                                 ? "для PDF " + library
                                 : "для PDF нет моноширинного шрифта TrueType или CFF с "
                                   "кириллицей (пакет fonts-dejavu-core)");
            Fail(job, 0);
            return;
        }
        const std::string &asked = job.layout.family;
        if (!job.pdf.fonts.refused.empty())
            PdfSay(job.tell, "PDF: шрифтом «" + ShownArgument(asked) +
                                 "» текст не набрать (нужен моноширинный шрифт с кириллицей), "
                                 "он набран шрифтом «" +
                                 ShownArgument(job.pdf.fonts.family) + "»");
        else if (!asked.empty() && !SameFamily(asked, job.pdf.fonts.family))
            PdfSay(job.tell, "PDF: шрифта «" + ShownArgument(asked) +
                                 "» нет, текст набран шрифтом «" +
                                 ShownArgument(job.pdf.fonts.family) + "»");
    }
    if (!PdfRendererAddSide(job.pdf, side)) Fail(job, job.pdf.file.error);
}

// The side records that have come in whole are drawn; the rest waits for
// its next message.
void TakeSideBytes(RendererJob &job, std::string &inbox, const std::uint8_t *data,
                   std::size_t size) {
    static SheetSide side; // static: a side is large, the stack is not
    inbox.append(reinterpret_cast<const char *>(data), size);
    std::size_t at = 0;
    while (at < inbox.size()) {
        const std::size_t n = PdfUnpackSide(inbox.data() + at, inbox.size() - at, side);
        if (n == 0) break;
        at += n;
        TakeSide(job, side);
    }
    inbox.erase(0, at);
}

// The new file takes the PDF's name, in place of whatever is there, once
// all of it is on disk (so that not even a crash of the system can leave a
// name without its bytes): linked under a hidden name first, where it has
// none, then renamed over it.
bool TakeName(RendererJob &job) {
    if (job.named || !job.regular) return true;
    if (fsync(job.fd) != 0) {
        Fail(job, errno);
        return false;
    }
    std::string hidden = job.hidden;
    if (hidden.empty()) {
        hidden = PdfHiddenName(job.base, getpid());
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

// The next revision goes into the copy the program made: the file at the
// name is not written again.
void TakeNewFile(RendererJob &job, int fd, const std::uint8_t *hidden, std::size_t size) {
    close(job.fd);
    job.fd = fd;
    job.pdf.file.fd = fd;
    job.named = false;
    job.hidden.assign(reinterpret_cast<const char *>(hidden), size);
}

// One message, with the descriptor it carries, if any (-1 for none).
ssize_t Receive(int sock, std::uint8_t *into, std::size_t size, int &fd) {
    fd = -1;
    iovec part = {into, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr m = {};
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(sock, &m, MSG_CMSG_CLOEXEC);
    if (n > 0)
        for (cmsghdr *c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return n;
}

// Characters no installed font has: the package whose fonts have them is
// named, once.
void SayMissingPackages(RendererJob &job) {
    PdfFonts &fonts = job.pdf.fonts;
    for (; fonts.missingSaid < fonts.missingPackages.size(); ++fonts.missingSaid) {
        const auto &[package, sample] = fonts.missingPackages[fonts.missingSaid];
        std::string shown;
        AppendUtf8(shown, sample);
        PdfSay(job.tell, "PDF: для знаков вроде «" + shown +
                             "» нет установленного шрифта, они есть в пакете " + package);
    }
    std::string library;
    if (fonts.noBidi && !fonts.noBidiSaid && !FribidiOpened(library)) {
        fonts.noBidiSaid = true;
        PdfSay(job.tell, "PDF: строки справа налево напечатаны в порядке записи: " + library +
                             " (пакет libfribidi0)");
    }
}

bool CompleteJob(RendererJob &job) {
    if (!job.started || job.failed) return !job.failed;
    SayMissingPackages(job);
    if (!PdfRendererComplete(job.pdf)) {
        if (!job.pdf.fonts.brokenFont.empty())
            PdfSay(job.tell, "PDF: шрифт " + ShownArgument(job.pdf.fonts.brokenFont) +
                                 " испорчен, встроить его в PDF нельзя");
        Fail(job, job.pdf.file.error);
        return false;
    }
    return TakeName(job);
}

// The program's end of the socket, where what the renderer says goes.
int programSocket = -1;

void SayToProgram(const std::string &utf8) {
    std::string m(1, PdfSaid);
    m += utf8.substr(0, PdfSaidSize - 1);
    send(programSocket, m.data(), m.size(), MSG_NOSIGNAL);
}

void Answer(int sock, const RendererJob &job) {
    char b[PdfAnswerSize] = {job.failed ? PdfBroken : PdfCompleted};
    if (job.failed) {
        std::memcpy(b + 1, &job.error, sizeof(int));
    } else {
        const std::uint64_t count = job.started ? job.pdf.missing : 0;
        std::memcpy(b + 1, &count, sizeof count);
    }
    send(sock, b, job.failed ? 1 + sizeof(int) : PdfAnswerSize, MSG_NOSIGNAL);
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

// Every descriptor from 3 up but those kept, a range at a time: one call
// for each gap between them, not one for each number.
void CloseAllBut(std::initializer_list<int> keep) {
    int kept[8];
    std::size_t n = 0;
    for (const int fd : keep)
        if (fd >= 3 && n < std::size(kept)) kept[n++] = fd;
    for (std::size_t i = 1; i < n; ++i) // a handful: in order by insertion
        for (std::size_t j = i; j > 0 && kept[j - 1] > kept[j]; --j)
            std::swap(kept[j - 1], kept[j]);
    unsigned from = 3;
    for (std::size_t i = 0; i < n; ++i) {
        const auto fd = static_cast<unsigned>(kept[i]);
        if (fd > from && close_range(from, fd - 1, 0) != 0)
            for (unsigned f = from; f < fd; ++f)
                close(static_cast<int>(f));
        from = std::max(from, fd + 1);
    }
    close_range(from, ~0u, 0);
}

// Each page's compressor takes a few hundred kilobytes and gives them back.
// The heap keeps them: left to itself, the allocator returned the heap's top
// to the system after every page and faulted it in again for the next (a
// third of the time of a long PDF, measured).
void KeepHeap() {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

// Static, for the sheets may be large and the stack is not; made in the
// renderer, not at every start of the program.
RendererJob &Job() {
    static RendererJob job;
    return job;
}

// The job itself: p's file written from the stream that comes through sock;
// the renderer may run on all of cpus once the first message is in, where
// they are given.
[[noreturn]] void RunJob(int sock, const PdfPrinter &p, const PdfForkCpus *cpus) {
    RendererJob &job = Job();
    job.fd = p.fd;
    job.dir = p.dir;
    job.lock = p.lockFd;
    job.lockName = p.lockName;
    job.base = p.base;
    job.hidden = p.hidden;
    job.regular = p.regular;
    job.named = p.named;
    job.layout =
        PdfLayout{p.options.paper, p.options.duplex,           p.options.creepMm, p.options.marks,
                  p.options.title, p.options.language,         p.options.family,  p.face,
                  p.faceFamily,    p.options.ideographLanguage};
    programSocket = sock;
    job.tell = SayToProgram;
    job.started = job.failed = false;
    job.error = 0;
    static std::string inbox; // side records not yet whole
    inbox.clear();
    // One message per hand-over: its kind, then its bytes.
    static std::uint8_t message[1 + PdfHandOverSize];
    for (;;) {
        int fd;
        const ssize_t n = Receive(sock, message, sizeof message, fd);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (cpus) PdfRendererEverywhere(*cpus);
        cpus = nullptr;
        if (message[0] == PdfNewFile && fd >= 0)
            TakeNewFile(job, fd, message + 1, static_cast<std::size_t>(n - 1));
        else if (fd >= 0)
            close(fd);
        if (message[0] == PdfSideBytes)
            TakeSideBytes(job, inbox, message + 1, static_cast<std::size_t>(n - 1));
        else if (message[0] == PdfComplete && CompleteJob(job)) {
            Answer(sock, job);
            // What held the name before goes only now: closed for the
            // last time, a PDF replaced is freed, which its reader (the
            // program, waiting for the answer) need not wait for.
            if (job.named) PdfLetGoOfName(job.lock, job.dir, job.lockName);
        }
        if (job.failed) {
            // Told now, so that the program's next write fails.
            Answer(sock, job);
            break;
        }
    }
    // The sides that came after the last completion are completed; the
    // faces, the packers and the rest of the memory go with the process,
    // after the last word, which the program waits for.
    if (job.started && !job.failed) {
        if (PdfRendererComplete(job.pdf)) {
            if (!p.options.keptUnnamed) TakeName(job);
        } else
            Fail(job, job.pdf.file.error);
    }
    // A PDF that could not be finished goes back to what it was when last
    // complete; one that never was goes without a trace.
    if (job.failed && job.named && job.started)
        if (ftruncate(job.fd, static_cast<off_t>(PdfFileCompleteSize(job.pdf.file))) != 0)
            Fail(job, errno);
    if (!job.named && !job.hidden.empty()) unlinkat(job.dir, job.hidden.c_str(), 0);
    if (close(job.fd) != 0 && job.started) Fail(job, errno);
    PdfLetGoOfName(job.lock, job.dir, job.lockName);
    Answer(sock, job);
    // The last word said: the program need not wait for this process's end.
    close(sock);
    _exit(job.failed ? 1 : 0);
}

// The job an early renderer is given: the printer's record, its strings
// after it, its file and directory as descriptors. False when the program
// gave none (it ended first, or printed into no PDF).
bool ReceiveJob(int sock, PdfPrinter &p) {
    static char message[sizeof(PdfEarlyJob) + PdfEarlyJobStringCount * PdfEarlyJobStrings];
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
    iovec part = {message, sizeof message};
    msghdr m = {};
    m.msg_iov = &part;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = recvmsg(sock, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    int fds[3] = {-1, -1, -1};
    std::size_t got = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); n > 0 && c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            got = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            std::memcpy(fds, CMSG_DATA(c), std::min<std::size_t>(got, 3) * sizeof(int));
        }
    PdfEarlyJob head;
    if (n < static_cast<ssize_t>(sizeof head) || got < 1) return false;
    std::memcpy(&head, message, sizeof head);
    std::size_t size = sizeof head;
    for (const std::uint32_t length : head.lengths)
        size += length;
    if (size != static_cast<std::size_t>(n) || got != 1u + head.hasDir + head.hasLock) return false;
    PdfFromEarlyJob(head, message + sizeof head, p);
    p.fd = fds[0];
    p.dir = head.hasDir ? fds[1] : -1;
    p.lockFd = head.hasLock ? fds[1 + head.hasDir] : -1;
    return true;
}

} // namespace

void PdfRendererLeavesProgram(const PdfForkCpus &cpus) {
    if (cpus.program < 0 || sched_getcpu() != cpus.program) return;
    cpu_set_t others = cpus.allowed;
    CPU_CLR(cpus.program, &others);
    sched_setaffinity(0, sizeof others, &others);
}

void PdfRendererEverywhere(const PdfForkCpus &cpus) {
    if (cpus.program >= 0) sched_setaffinity(0, sizeof cpus.allowed, &cpus.allowed);
}

[[noreturn]] void PdfRunEarlyRenderer(int sock, pid_t parent, const PdfForkCpus &cpus) {
    PdfRendererLeavesProgram(cpus);
    DetachSignals(parent);
    CloseAllBut({sock});
    KeepHeap();
    // The libraries the PDF needs, opened while the program reads the text.
    PdfRendererWarmUp(Job().pdf);
    // A text that takes a while to read leaves time to set up fontconfig as
    // well, which only a character the monospaced face lacks needs; where the
    // job comes soon, nothing is started that its end would wait for.
    pollfd soon{sock, POLLIN, 0};
    if (poll(&soon, 1, 2) == 0) FontconfigGetReady();
    PdfPrinter p;
    if (!ReceiveJob(sock, p)) _exit(0);
    PdfRendererEverywhere(cpus);
    RunJob(sock, p, nullptr);
}

[[noreturn]] void PdfRunRenderer(int sock, const PdfPrinter &p, pid_t parent,
                                 const PdfForkCpus &cpus) {
    PdfRendererLeavesProgram(cpus);
    DetachSignals(parent);
    CloseAllBut({sock, p.fd, p.dir, p.lockFd});
    KeepHeap();
    RunJob(sock, p, &cpus);
}
