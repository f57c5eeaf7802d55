#include "output/pdf/pdf_printer.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/pdf_sheet_renderer.h"

struct PdfPrinter {
    pid_t renderer;
    int socket;
    std::string path;
    bool regular;        // a plain file (not a device or a pipe): it may be replaced or removed
    std::string pending; // the side being sent, handed over at its form feed
    bool failed;
    bool midSheet; // bytes were written since the last form feed
};

namespace {

constexpr std::uint8_t FormFeed = 0x0C;
constexpr std::size_t HandOverSize = 64 * 1024;
constexpr char Completed = 'K', Broken = 'F';            // renderer to program
constexpr std::uint8_t StreamBytes = 'D', TakeOut = 'E'; // program to renderer
constexpr std::uint8_t Complete = 'C';                   // answered with Completed or Broken

// --- The renderer process ---------------------------------------------------

struct RendererJob {
    int fd;
    bool regular;
    bool duplex;
    bool reportErrors;
    bool started;
    bool failed;
    PdfSheetRenderer pdf;
};

void TakeSheet(void *context, const EscpSheet &sheet) {
    auto &job = *static_cast<RendererJob *>(context);
    if (job.failed) return;
    if (!job.started) {
        // The file keeps what it had until there is something to replace it.
        job.started = true;
        if (job.regular && (ftruncate(job.fd, 0) != 0 || lseek(job.fd, 0, SEEK_SET) != 0)) {
            if (job.reportErrors)
                std::fprintf(stderr, "pfbk: PDF: Ошибка записи на диск (%s)\n",
                             std::strerror(errno));
            job.failed = true;
            return;
        }
        if (!PdfRendererOpen(job.pdf, job.fd, job.duplex)) {
            // A library that cannot be opened is not a font to look for.
            std::string library;
            const std::string why =
                !FontconfigOpened(library) || !FontSubsetterOpened(library)
                    ? "для PDF " + library
                    : "для PDF нет моноширинного шрифта TrueType или CFF с кириллицей";
            if (job.reportErrors) std::fprintf(stderr, "pfbk: %s\n", why.c_str());
            job.failed = true;
            return;
        }
    }
    if (!PdfRendererAddSheet(job.pdf, sheet)) job.failed = true;
}

// The renderer is nobody's to stop but its input's end: keyboard and hang-up
// signals meant for the program pass it by, and the program's own handlers
// (which restore the terminal and remove the page store) are not its.
void DetachSignals() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
    struct sigaction ign = dfl;
    ign.sa_handler = SIG_IGN;
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaction(s, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void CloseAllBut(int a, int b) {
    if (a > b) std::swap(a, b);
    for (int fd = 3; fd < a; ++fd)
        close(fd);
    for (int fd = a + 1; fd < b; ++fd)
        close(fd);
    close_range(static_cast<unsigned>(b) + 1, ~0u, 0);
}

[[noreturn]] void RunRenderer(int sock, int fd, const std::string &path, bool regular, bool created,
                              const PdfPrinterOptions &options) {
    DetachSignals();
    CloseAllBut(sock, fd);
    // Each page's compressor takes a few hundred kilobytes and gives them
    // back. The heap keeps them: left to itself, the allocator returned the
    // heap's top to the system after every page and faulted it in again for
    // the next (a third of the time of a long PDF, measured).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    static RendererJob job; // static: the sheets may be large, the stack is not
    job.fd = fd;
    job.regular = regular;
    job.started = job.failed = false;
    job.duplex = options.duplex;
    job.reportErrors = options.reportErrors;
    static EscpInterpreter interpreter;
    EscpInit(interpreter, TakeSheet, &job);
    interpreter.twentyFourPin = options.twentyFourPin;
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
        else if (message[0] == Complete) {
            // Nothing printed yet: the file stays as it was.
            if (job.started && !job.failed && !PdfRendererComplete(job.pdf)) job.failed = true;
            if (!job.failed) {
                const char b = Completed;
                send(sock, &b, 1, MSG_NOSIGNAL);
            }
        }
        if (job.failed) {
            // Tell the program now, so its next write fails.
            const char b = Broken;
            send(sock, &b, 1, MSG_NOSIGNAL);
            break;
        }
    }
    if (!job.failed) EscpFinish(interpreter);
    bool ok = !job.failed;
    if (job.started && !job.failed) ok = PdfRendererClose(job.pdf) && ok;
    // A PDF that could not be finished goes back to what it was when last
    // complete, or goes when it never was.
    std::uint64_t complete = job.started ? PdfFileCompleteSize(job.pdf.file) : 0;
    if (!ok && regular && complete > 0 && ftruncate(fd, static_cast<off_t>(complete)) != 0)
        complete = 0;
    ok = close(fd) == 0 && ok;
    if (regular && complete == 0 && (job.started ? !ok : created)) unlink(path.c_str());
    const char b = ok ? Completed : Broken;
    send(sock, &b, 1, MSG_NOSIGNAL);
    _exit(ok ? 0 : 1);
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

// Whether the renderer has given up (it says so, or it is gone).
bool RendererBroke(PdfPrinter *p) {
    char b;
    const ssize_t n = recv(p->socket, &b, 1, MSG_DONTWAIT | MSG_PEEK);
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

} // namespace

PdfPrinter *PdfPrinterOpen(const std::string &path, const PdfPrinterOptions &options) {
    bool created = true;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        // Without a reader a named pipe is not ready, rather than a hang.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (fd < 0) return nullptr;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        close(fd);
        if (created) unlink(path.c_str());
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(sv[0]);
        RunRenderer(sv[1], fd, path, regular, created, options);
    }
    close(sv[1]);
    close(fd);
    if (pid < 0) {
        close(sv[0]);
        if (created) unlink(path.c_str());
        return nullptr;
    }
    return new PdfPrinter{pid, sv[0], path, regular, std::string(), false, false};
}

bool PdfPrinterWrite(PdfPrinter *p, const std::uint8_t *data, std::size_t size) {
    if (!p || p->failed) return false;
    p->pending.append(reinterpret_cast<const char *>(data), size);
    if (size) p->midSheet = data[size - 1] != FormFeed;
    if (std::memchr(data, FormFeed, size) || p->pending.size() >= HandOverSize) return HandOver(p);
    return true;
}

bool PdfPrinterEject(PdfPrinter *p) {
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
    if (!p || p->failed || !HandOver(p) || !SendMessage(p->socket, Complete, nullptr, 0)) {
        if (p) p->failed = true;
        return false;
    }
    // The program waits for the file to be whole, so that it can be read as
    // soon as the command is back at the menu.
    char b = 0;
    ssize_t n;
    while ((n = recv(p->socket, &b, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n != 1 || b != Completed) p->failed = true;
    return !p->failed;
}

bool PdfPrinterClose(PdfPrinter *p) {
    if (!p) return false;
    bool ok = !p->failed && HandOver(p);
    shutdown(p->socket, SHUT_WR);
    // The renderer's last word: the PDF is complete, or it is not (and then
    // the renderer has removed it). A failure told early comes before it.
    char last = 0;
    for (;;) {
        char b;
        const ssize_t n = recv(p->socket, &b, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        last = b;
    }
    close(p->socket);
    int status;
    while (waitpid(p->renderer, &status, 0) < 0 && errno == EINTR) {
    }
    if (last != Completed) ok = false;
    if (last == 0 && p->regular)
        unlink(p->path.c_str()); // the renderer died: what it left is no PDF
    delete p;
    return ok;
}
