// The PDF file kept whole across print commands: a new PDF is made without
// a name (or under a hidden one) and takes its name only once complete, so
// that no reader ever finds it half-made; a later command checks that the
// file at the name is still the one left there, and a renderer that dies
// leaves the file as it was at its last complete revision.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "output/pdf/pdf_printer_record.h"

namespace {

bool HiddenNamesOnly = false; // the tests' stand-in for a file system without unnamed files

} // namespace

std::string PdfHiddenName(const std::string &base, pid_t pid) {
    return "." + base + ".pfbk" + std::to_string(pid);
}

bool PdfOpenNewFile(PdfPrinter *p) {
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
            PdfCloseFds(p);
            return false;
        }
        p->fd = HiddenNamesOnly ? -1 : openat(p->dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (HiddenNamesOnly ||
            (p->fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
            p->hidden = PdfHiddenName(p->base, getpid());
            unlinkat(p->dir, p->hidden.c_str(), 0);
            p->fd = openat(p->dir, p->hidden.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        }
        if (p->fd < 0) {
            const int e = errno;
            PdfCloseFds(p);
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
    return true;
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
    }
}

void PdfRollBack(PdfPrinter *p) {
    if (p->regular && p->named && ftruncate(p->fd, static_cast<off_t>(p->completeSize)) != 0)
        p->error = errno;
    if (p->regular && !p->named && !p->hidden.empty()) unlinkat(p->dir, p->hidden.c_str(), 0);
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
