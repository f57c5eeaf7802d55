// The PDF file kept whole across print commands: a new PDF is made without
// a name (or under a hidden one) and takes its name only once complete, so
// that no reader ever finds it half-made; each later revision is written
// into a copy that takes the name once complete in its turn, so that no
// death of the program and its renderer leaves a damaged file there. The
// name is locked for the run's life; a later command checks that the file
// at the name is still the one left there.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/process_gone.h"
#include "base/shown_argument.h"
#include "output/pdf/pdf_printer_record.h"

namespace {

bool HiddenNamesOnly = false; // the tests' stand-in for a file system without unnamed files

constexpr const char *HiddenMark = ".pfbk";
constexpr const char *LockMark = ".pfbk-lock";

// A name nobody can foresee: another user who could make it first in a
// shared directory would make the print fail.
std::string RandomPart() {
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const unsigned long long mixed = static_cast<unsigned long long>(ts.tv_nsec) * 2654435761u ^
                                         static_cast<unsigned long long>(ts.tv_sec);
        std::memcpy(bytes, &mixed, sizeof bytes);
    }
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    return s;
}

std::string DirectoryPart(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string BasePart(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameInode(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a file may be replaced by a PDF: it is one ("%PDF-" in its first
// kilobyte, where readers look for it), or empty.
bool HoldsAPdf(int fd, const struct stat &st) {
    if (st.st_size == 0) return true;
    char head[1024];
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 5) return false;
    for (ssize_t i = 0; i + 5 <= n; ++i)
        if (std::memcmp(head + i, "%PDF-", 5) == 0) return true;
    return false;
}

void Say(const PdfPrinter *p, const std::string &what) {
    PdfSay(p->options.tell, what);
}

// Waits for the lock on fd, a tenth of a second at a time, saying once that
// it waits; false (errno set) when the options do not wait, or the wait is
// given up.
bool Lock(PdfPrinter *p, int fd, bool &told) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        if (!p->options.waitForLock || (p->options.abandon && p->options.abandon())) {
            Say(p, "PDF " + ShownArgument(p->path) + " пишет другой запуск программы");
            errno = EWOULDBLOCK;
            return false;
        }
        if (!told)
            Say(p, "PDF " + ShownArgument(p->path) +
                       " пишет другой запуск программы; жду, пока он закончит");
        told = true;
        struct timespec ts = {0, 100 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

// A new file in the PDF's directory: without a name where the file system
// has them, else under a hidden name nobody else can foresee. -1 with errno.
int NewFileIn(PdfPrinter *p, std::string &hidden) {
    hidden.clear();
    int fd = HiddenNamesOnly ? -1 : openat(p->dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (!HiddenNamesOnly && fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        hidden = PdfHiddenName(p->base, getpid());
        fd = openat(p->dir, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) hidden.clear();
    return fd;
}

// What replaces a PDF is no more readable than it was, and keeps its owner
// where the system lets it.
void TakeOwnerAndMode(int fd, const struct stat &st) {
    const int kept = fchown(fd, st.st_uid, st.st_gid) == 0 ? 07777 : 0777;
    fchmod(fd, st.st_mode & kept);
}

// A device or a pipe, written as it is; what was opened is checked, since
// the name may have become another file since it was looked at.
bool OpenDevice(PdfPrinter *p) {
    // Without a reader a named pipe is not ready, rather than a hang.
    p->fd = open(p->path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (p->fd < 0) return false;
    struct stat st;
    if (fstat(p->fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
        (p->options.isProtected && p->options.isProtected(p->fd))) {
        close(p->fd);
        p->fd = -1;
        errno = EEXIST;
        return false;
    }
    fcntl(p->fd, F_SETFL, fcntl(p->fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// Finds what a new PDF replaces and locks it: the file at the name (the
// one a link there leads to), checked to be a PDF and none of the files the
// print must not touch, or, where nothing is there, the directory, until
// the new file has the name. Sets dir and base; cur is the file found (-1
// for none). False with errno set.
bool FindAndLock(PdfPrinter *p, int &cur, struct stat &st, bool &told) {
    for (int tries = 0; tries < 100; ++tries) {
        cur = open(p->path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (cur < 0 && errno != ENOENT) {
            // A device may be there to be written only; a file that cannot
            // be read cannot be told to be a PDF, and stays.
            const int e = errno;
            if (stat(p->path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
                p->regular = false;
                return true;
            }
            errno = e;
            return false;
        }
        std::string target = p->path; // nothing there: a new name, or a dangling link replaced
        if (cur >= 0) {
            if (fstat(cur, &st) != 0) return false;
            if (!S_ISREG(st.st_mode)) {
                close(cur);
                cur = -1;
                p->regular = false;
                return true;
            }
            if (p->options.isProtected && p->options.isProtected(cur)) {
                Say(p, "PDF " + ShownArgument(p->path) +
                           " не будет записан: на его месте текст этого запуска или файл самой "
                           "программы");
                errno = EEXIST;
                return false;
            }
            char proc[64], real[4096];
            std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", cur);
            const ssize_t n = readlink(proc, real, sizeof real - 1);
            if (n <= 0 || real[0] != '/') return false;
            real[n] = '\0';
            target = real;
            if (!HoldsAPdf(cur, st)) {
                Say(p, "PDF " + ShownArgument(p->path) + " не будет записан: " +
                           ShownArgument(target) + " - не PDF, и заменять его нельзя");
                errno = EEXIST;
                return false;
            }
        }
        p->base = BasePart(target);
        if (p->base.empty()) {
            errno = EISDIR;
            return false;
        }
        p->dir = open(DirectoryPart(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (p->dir < 0) return false;
        // Nothing at the name: a mark beside it holds the lock until the
        // new file has the name (the directory, where no mark can be made).
        p->lockName.clear();
        int lock = cur;
        if (cur < 0) {
            p->lockName = "." + p->base + LockMark;
            lock = openat(p->dir, p->lockName.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0644);
            if (lock < 0) {
                p->lockName.clear();
                lock = open(DirectoryPart(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
        }
        if (lock < 0 || !Lock(p, lock, told)) {
            const int e = errno;
            if (lock >= 0 && lock != cur) close(lock);
            errno = e;
            return false;
        }
        // The name as it is now that the lock is held: what was locked must
        // still be what is there (the mark too), or another run changed it
        // meanwhile.
        struct stat now, mark, held;
        const bool there = fstatat(p->dir, p->base.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        const bool markThere =
            p->lockName.empty() ||
            (fstatat(p->dir, p->lockName.c_str(), &mark, AT_SYMLINK_NOFOLLOW) == 0 &&
             fstat(lock, &held) == 0 && SameInode(mark, held));
        if (cur >= 0 ? there && SameInode(now, st) : !there && markThere) {
            p->lockFd = cur >= 0 ? dup(cur) : lock;
            if (cur >= 0 && p->lockFd < 0) return false;
            return true;
        }
        // A mark made meanwhile goes with its lock; the file is tried again.
        int marked = lock;
        if (lock != cur) PdfLetGoOfName(marked, p->dir, p->lockName);
        if (cur >= 0) close(cur);
        cur = -1;
        close(p->dir);
        p->dir = -1;
    }
    errno = EAGAIN;
    return false;
}

// A queue job's file: where it is made, and nothing more.
bool FindQueueJob(PdfPrinter *p) {
    p->base = BasePart(p->path);
    p->dir = open(DirectoryPart(p->path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return p->dir >= 0;
}

} // namespace

void PdfLetGoOfName(int &lock, int dir, const std::string &lockName) {
    if (lock < 0) return;
    // Only the mark this lock is on goes: none can take its place while it
    // is held, since a run that finds it there waits for it.
    struct stat mark, held;
    if (!lockName.empty() && dir >= 0 &&
        fstatat(dir, lockName.c_str(), &mark, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(lock, &held) == 0 && SameInode(mark, held))
        unlinkat(dir, lockName.c_str(), 0);
    close(lock);
    lock = -1;
}

std::string PdfHiddenName(const std::string &base, pid_t pid) {
    return "." + base + HiddenMark + std::to_string(pid) + "-" + RandomPart();
}

bool PdfOpenNewFile(PdfPrinter *p) {
    p->regular = true;
    int cur = -1;
    struct stat st;
    bool told = false;
    // A queue's job has a name of its own nobody else writes, and never
    // takes it: nothing to lock.
    const bool found = p->options.keptUnnamed ? FindQueueJob(p) : FindAndLock(p, cur, st, told);
    if (found && !p->regular) {
        PdfCloseFds(p);
        return OpenDevice(p);
    }
    if (!found) {
        const int e = errno;
        if (cur >= 0) close(cur);
        PdfCloseFds(p);
        errno = e;
        return false;
    }
    p->fd = NewFileIn(p, p->hidden);
    const int e = errno;
    // The new file is locked before it takes the name, so that the lock
    // goes with the name from then on.
    if (p->fd >= 0 && flock(p->fd, LOCK_EX | LOCK_NB) != 0) {
        close(p->fd);
        p->fd = -1;
    }
    if (p->fd < 0) {
        if (!p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
        p->hidden.clear();
        if (cur >= 0) close(cur);
        PdfCloseFds(p);
        errno = e;
        return false;
    }
    if (cur >= 0) {
        TakeOwnerAndMode(p->fd, st);
        close(cur);
    }
    return true;
}

int PdfOpenCopy(PdfPrinter *p, std::string &hidden) {
    struct stat st;
    if (fstat(p->fd, &st) != 0) return -1;
    const int fd = NewFileIn(p, hidden);
    if (fd < 0) return -1;
    bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // In the kernel, and shared on the file systems that can (a reflink).
    const off_t size = static_cast<off_t>(p->completeSize);
    off_t in = 0, out = 0;
    while (ok && in < size) {
        const ssize_t n =
            copy_file_range(p->fd, &in, fd, &out, static_cast<std::size_t>(size - in), 0);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 ||
            (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        // Where the kernel cannot copy between the two, through a buffer.
        char buf[1 << 16];
        while (ok && in < size) {
            const ssize_t r = pread(
                p->fd, buf, static_cast<std::size_t>(std::min<off_t>(sizeof buf, size - in)), in);
            if (r < 0 && errno == EINTR) continue;
            ok = r > 0 && pwrite(fd, buf, static_cast<std::size_t>(r), out) == r;
            if (r == 0) errno = EIO;
            in += r;
            out += r;
        }
    }
    if (ok) ok = lseek(fd, size, SEEK_SET) == size;
    if (!ok) {
        const int e = errno;
        if (!hidden.empty()) unlinkat(p->dir, hidden.c_str(), 0);
        hidden.clear();
        close(fd);
        errno = e;
        return -1;
    }
    TakeOwnerAndMode(fd, st);
    return fd;
}

// Whether the PDF is still at its name as this program left it: the same
// file, of the same length.
bool PdfStillAtName(const PdfPrinter *p) {
    if (!p->regular || !p->named) return true;
    struct stat at, own;
    if (fstat(p->fd, &own) != 0) return false;
    const std::string name = p->base;
    if (fstatat(p->dir, name.c_str(), &at, 0) != 0) return false;
    return at.st_dev == own.st_dev && at.st_ino == own.st_ino &&
           static_cast<std::uint64_t>(at.st_size) == p->completeSize;
}

void PdfNoteRevision(PdfPrinter *p) {
    struct stat st;
    if (p->regular && fstat(p->fd, &st) == 0) {
        p->completeSize = static_cast<std::uint64_t>(st.st_size);
        struct stat at;
        p->named = p->named || (fstatat(p->dir, p->base.c_str(), &at, 0) == 0 &&
                                at.st_dev == st.st_dev && at.st_ino == st.st_ino);
        // The file at the name is ours and locked: what held the name
        // before it is let go.
        if (p->named) PdfLetGoOfName(p->lockFd, p->dir, p->lockName);
    }
}

void PdfRollBack(PdfPrinter *p) {
    if (p->regular && p->named && ftruncate(p->fd, static_cast<off_t>(p->completeSize)) != 0)
        p->error = errno;
    if (p->regular && !p->named && !p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
}

void PdfPrinterClearLeftovers(const std::string &path) {
    const std::string dir = DirectoryPart(path);
    const std::string prefix = "." + BasePart(path) + HiddenMark;
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    // The mark of a run that died before its PDF had the name: nobody
    // holds its lock.
    const std::string mark = "." + BasePart(path) + LockMark;
    int lock = openat(dirfd(d), mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0)
        PdfLetGoOfName(lock, dirfd(d), mark);
    else if (lock >= 0)
        close(lock);
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // The run's number, then its random part.
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        const std::string digits = rest.substr(0, dash);
        if (dash == std::string::npos || digits.empty() ||
            digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9 ||
            rest.find_first_not_of("0123456789abcdef", dash + 1) != std::string::npos)
            continue;
        // Only a run that is gone left it, and only ours is ours to remove.
        const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        struct stat st;
        if (!ProcessIsGone(pid)) continue;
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
