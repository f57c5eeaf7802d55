// The program's side of the PDF printer: the stream is gathered into sides
// and handed to the renderer process at each form feed, its health asked at
// each hand-over, and its answer awaited at the end of a print command.
#include "output/pdf/pdf_printer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "output/pdf/pdf_printer_record.h"
#include "output/pdf/pdf_side_message.h"

namespace {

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

// A receive from the renderer. A renderer that gives up closes its end with
// sides still unread in it; the kernel then tells this end ECONNRESET once,
// ahead of the answers already queued, whose reason (a full disk) the print
// is to name: the receive is made again, as for EINTR.
//
// What the renderer says for the user comes between its answers: it is
// passed on as it comes and the receive goes on to the answer.
ssize_t ReceiveAnswer(PdfPrinter *p, char *b, std::size_t size, int flags) {
    for (;;) {
        char m[PdfSaidSize];
        ssize_t n;
        while ((n = recv(p->socket, m, sizeof m, flags)) < 0 &&
               (errno == EINTR || errno == ECONNRESET)) {
        }
        if (n >= 1 && m[0] == PdfSaid) {
            // Peeked at, it is taken now.
            if ((flags & MSG_PEEK) != 0) recv(p->socket, m, sizeof m, MSG_DONTWAIT);
            PdfSay(p->options.warn, std::string(m + 1, static_cast<std::size_t>(n - 1)));
            continue;
        }
        if (n <= 0) return n;
        const std::size_t taken = std::min(size, static_cast<std::size_t>(n));
        std::memcpy(b, m, taken);
        return static_cast<ssize_t>(taken);
    }
}

// What an answer says, read into p: the count of characters without a font,
// or why the renderer broke.
void TakeAnswer(PdfPrinter *p, const char *b, ssize_t n) {
    if (n == static_cast<ssize_t>(PdfAnswerSize) && b[0] == PdfCompleted) {
        std::uint64_t count;
        std::memcpy(&count, b + 1, sizeof count);
        p->withoutFont = static_cast<unsigned long>(count);
    }
    if (n >= static_cast<ssize_t>(1 + sizeof(int)) && b[0] == PdfBroken && !p->error)
        std::memcpy(&p->error, b + 1, sizeof(int));
}

// The renderer's answer, read into p; false for Broken or none.
bool ReadAnswer(PdfPrinter *p, int flags) {
    char b[PdfAnswerSize] = {};
    const ssize_t n = ReceiveAnswer(p, b, sizeof b, flags);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true; // nothing said yet
    TakeAnswer(p, b, n);
    return n >= 1 && b[0] == PdfCompleted;
}

// The renderer died without a last word: the file goes back to its last
// complete revision, or, never named, goes.
void RendererDied(PdfPrinter *p, int status) {
    PdfRollBack(p);
    if (WIFSIGNALED(status))
        PdfSay(p->options.tell,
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

// Renderers that said their last word and were let go without waiting for
// their end (their memory given back to the system, a few tenths of a
// millisecond the program need not wait): reaped before the next one starts.
pid_t Finishing[4];
int FinishingCount = 0;

void ReapFinished() {
    for (int i = 0; i < FinishingCount; ++i)
        while (waitpid(Finishing[i], nullptr, 0) < 0 && errno == EINTR) {
        }
    FinishingCount = 0;
}

// A renderer whose PDF is complete is waited for only if it is gone already
// or there is no room to remember it.
void LetGo(PdfPrinter *p) {
    if (p->renderer < 0) return;
    pid_t r;
    while ((r = waitpid(p->renderer, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) {
        if (FinishingCount == static_cast<int>(std::size(Finishing))) ReapFinished();
        Finishing[FinishingCount++] = p->renderer;
    }
    p->renderer = -1;
}

// Whether the renderer has given up (it says so, or it is gone).
bool RendererBroke(PdfPrinter *p) {
    if (p->renderer < 0) return true;
    char b;
    const ssize_t n = ReceiveAnswer(p, &b, 1, MSG_DONTWAIT | MSG_PEEK);
    if (n == 1 && b == PdfBroken) ReadAnswer(p, MSG_DONTWAIT);
    if (n == 0) Reap(p, false);
    return n == 0 || (n == 1 && b == PdfBroken) ||
           (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// A message could not be sent: the renderer has given up or gone. Its last
// word, if it said one, is still in the socket and holds the reason (a full
// disk), which the print is to name.
void SendFailed(PdfPrinter *p) {
    p->failed = true;
    char b[PdfAnswerSize];
    for (ssize_t n; (n = ReceiveAnswer(p, b, sizeof b, MSG_DONTWAIT)) > 0;)
        TakeAnswer(p, b, n);
}

// The renderer's health is asked once per hand-over, not per write.
bool HandOver(PdfPrinter *p) {
    if (!p->failed && !p->pending.empty() && RendererBroke(p)) p->failed = true;
    for (std::size_t at = 0; at < p->pending.size() && !p->failed; at += PdfHandOverSize) {
        const std::size_t n = std::min(PdfHandOverSize, p->pending.size() - at);
        if (!SendMessage(p->socket, PdfSideBytes, p->pending.data() + at, n)) SendFailed(p);
    }
    p->pending.clear();
    return !p->failed;
}

// The renderer has the lock on the file that held the name before (its own
// descriptor of it, or one on its way in a message): the program's goes at
// once, so that the renderer closes the file for the last time, after the
// print's answer, and frees it (a tenth of a millisecond or two) while the
// program goes on. A lock on a mark beside a name that holds nothing stays
// with the program too, which removes the mark where the renderer did not.
void LockWithRenderer(PdfPrinter *p) {
    if (p->lockFd < 0 || !p->lockName.empty()) return;
    close(p->lockFd);
    p->lockFd = -1;
}

// A renderer started before the print, waiting for its job.
struct EarlyRenderer {
    pid_t pid = -1;
    int socket = -1;
};
EarlyRenderer Early;

void DropEarly() {
    if (Early.pid < 0) return;
    close(Early.socket); // its end of input: it ends without a trace
    while (waitpid(Early.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    Early = EarlyRenderer();
}

// p's job for the early renderer, its descriptors beside it.
bool SendEarlyJob(int sock, const PdfPrinter *p) {
    const std::string *strings[PdfEarlyJobStringCount];
    PdfEarlyJob head = PdfEarlyJobOf(*p, strings);
    iovec parts[1 + PdfEarlyJobStringCount] = {{&head, sizeof head}};
    std::size_t size = sizeof head;
    for (std::size_t i = 0; i < PdfEarlyJobStringCount; ++i) {
        if (strings[i]->size() > PdfEarlyJobStrings) return false;
        parts[1 + i] = {const_cast<char *>(strings[i]->data()), strings[i]->size()};
        size += strings[i]->size();
    }
    int fds[3] = {p->fd};
    std::size_t nfds = 1;
    if (head.hasDir) fds[nfds++] = p->dir;
    if (head.hasLock) fds[nfds++] = p->lockFd;
    alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
    msghdr m = {};
    m.msg_iov = parts;
    m.msg_iovlen = std::size(parts);
    m.msg_control = control;
    m.msg_controllen = CMSG_SPACE(nfds * sizeof(int));
    cmsghdr *c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(nfds * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, nfds * sizeof(int));
    for (;;) {
        const ssize_t n = sendmsg(sock, &m, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(size);
    }
}

// The early renderer takes p's job, where there is one: true when it has.
bool HandToEarly(PdfPrinter *p) {
    if (Early.pid < 0) return false;
    if (!SendEarlyJob(Early.socket, p)) {
        DropEarly(); // gone or broken: a renderer of its own is started
        return false;
    }
    p->renderer = Early.pid;
    p->socket = Early.socket;
    Early = EarlyRenderer();
    LockWithRenderer(p);
    return true;
}

// The next revision goes into a copy of the complete file, which the
// renderer is given; the program's own descriptor follows it, so that the
// checks at the name and the lock go with the file that will be there.
bool SendNewFile(PdfPrinter *p) {
    std::string hidden;
    const int fd = PdfOpenCopy(p, hidden);
    if (fd < 0) return false;
    char kind = static_cast<char>(PdfNewFile);
    iovec parts[2] = {{&kind, 1}, {hidden.data(), hidden.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m = {};
    m.msg_iov = parts;
    m.msg_iovlen = hidden.empty() ? 1 : 2;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr *c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    ssize_t n;
    while ((n = sendmsg(p->socket, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(1 + hidden.size())) {
        const int e = n < 0 ? errno : EIO;
        if (!hidden.empty()) unlinkat(p->dir, hidden.c_str(), 0);
        close(fd);
        errno = e;
        return false;
    }
    close(p->fd);
    p->fd = fd;
    p->hidden = hidden;
    p->named = false;
    return true;
}

// Makes the file (without a name, where it can be) and starts its renderer.
bool Begin(PdfPrinter *p) {
    p->named = p->failed = p->commandEnded = false;
    p->withoutFontBefore += p->withoutFont;
    p->withoutFont = 0;
    p->completeSize = 0;
    p->hidden.clear();
    p->pending.clear();
    p->error = 0;
    ReapFinished();
    if (!PdfOpenNewFile(p)) return false;
    // Looked up here, while the renderer opens its libraries.
    FindKeptMonospaceFace(p->options.family, p->face, p->faceFamily);
    if (HandToEarly(p)) return true;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        const int e = errno;
        if (!p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
        PdfCloseFds(p);
        errno = e;
        return false;
    }
    const pid_t parent = getpid();
    const PdfForkCpus cpus = PdfCpusBeforeFork();
    const pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        PdfRunRenderer(sv[1], *p, parent, cpus);
    }
    const int e = errno;
    if (pid > 0) PdfRendererElsewhere(pid, cpus);
    close(sv[1]);
    if (pid < 0) {
        close(sv[0]);
        if (!p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
        PdfCloseFds(p);
        errno = e;
        return false;
    }
    p->renderer = pid;
    p->socket = sv[0];
    LockWithRenderer(p);
    return true;
}

// Ends the renderer and waits for its last word: whether the PDF is
// complete.
bool End(PdfPrinter *p) {
    bool ok = !p->failed && HandOver(p);
    shutdown(p->socket, SHUT_WR);
    char last = 0;
    for (;;) {
        char b[PdfAnswerSize];
        const ssize_t n = ReceiveAnswer(p, b, sizeof b, 0);
        if (n <= 0) break;
        last = b[0];
        TakeAnswer(p, b, n);
    }
    if (last != 0)
        LetGo(p);
    else
        Reap(p, false);
    if (last != PdfCompleted) ok = false;
    PdfCloseFds(p);
    return ok;
}

} // namespace

PdfForkCpus PdfCpusBeforeFork() {
    PdfForkCpus cpus;
    CPU_ZERO(&cpus.allowed);
    cpus.program = -1;
    if (sched_getaffinity(0, sizeof cpus.allowed, &cpus.allowed) != 0) return cpus;
    const int cpu = sched_getcpu();
    if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &cpus.allowed) &&
        CPU_COUNT(&cpus.allowed) > 1)
        cpus.program = cpu;
    return cpus;
}

void PdfRendererElsewhere(pid_t renderer, const PdfForkCpus &cpus) {
    if (cpus.program < 0) return;
    cpu_set_t others = cpus.allowed;
    CPU_CLR(cpus.program, &others);
    sched_setaffinity(renderer, sizeof others, &others);
}

void PdfPrinterStartEarly() {
    if (Early.pid >= 0) return;
    ReapFinished();
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return;
    const pid_t parent = getpid();
    const PdfForkCpus cpus = PdfCpusBeforeFork();
    const pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        PdfRunEarlyRenderer(sv[1], parent, cpus);
    }
    if (pid > 0) PdfRendererElsewhere(pid, cpus);
    close(sv[1]);
    if (pid < 0) {
        close(sv[0]);
        return;
    }
    Early.pid = pid;
    Early.socket = sv[0];
}

void PdfPrinterDropEarly() {
    DropEarly();
}

void PdfCloseFds(PdfPrinter *p) {
    PdfLetGoOfName(p->lockFd, p->dir, p->lockName);
    for (int *fd : {&p->socket, &p->fd, &p->dir}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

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

bool PdfPrinterWriteSide(PdfPrinter *p, const SheetSide &side) {
    if (!p) return false;
    if (p->commandEnded) {
        // A new print command: after a failure, or where the PDF is no
        // longer what this program left at its name, a new PDF is begun
        // there; the old file is not touched.
        p->commandEnded = false;
        if (p->failed || !PdfStillAtName(p)) {
            End(p);
            if (!Begin(p)) {
                p->error = errno;
                p->failed = true;
            }
        } else if (p->regular && p->named && !p->options.keptUnnamed && !SendNewFile(p)) {
            p->error = errno;
            p->failed = true;
        }
    }
    if (p->failed) return false;
    PdfPackSide(side, p->pending);
    return HandOver(p);
}

bool PdfPrinterComplete(PdfPrinter *p) {
    if (!p) return false;
    // Nothing written since the file was last made whole: it still is, and
    // the renderer need not be asked again.
    if (p->commandEnded && !p->failed && p->pending.empty()) return true;
    p->commandEnded = true;
    if (p->failed || !HandOver(p) || !SendMessage(p->socket, PdfComplete, nullptr, 0)) {
        SendFailed(p);
        return false;
    }
    // The program waits for the file to be whole, so that it can be read as
    // soon as the command is back at the menu.
    if (!ReadAnswer(p, 0)) {
        p->failed = true;
        RendererBroke(p); // one that died is reaped now, and its file put back
        return false;
    }
    PdfNoteRevision(p);
    return true;
}

int PdfPrinterError(const PdfPrinter *p) {
    return p ? p->error : 0;
}

unsigned long PdfPrinterCharactersWithoutFont(const PdfPrinter *p) {
    return p ? p->withoutFontBefore + p->withoutFont : 0;
}

bool PdfPrinterClose(PdfPrinter *p) {
    if (!p) return false;
    const bool ok = End(p);
    delete p;
    return ok;
}

int PdfPrinterCloseToFd(PdfPrinter *p) {
    if (!p) return -1;
    const int kept = p->fd >= 0 ? fcntl(p->fd, F_DUPFD_CLOEXEC, 0) : -1;
    const bool ok = End(p);
    delete p;
    if (ok && kept >= 0) return kept;
    if (kept >= 0) close(kept);
    return -1;
}
