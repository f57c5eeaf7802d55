#include "document/text_spool.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string SpoolDirectory() {
    const char *tmp = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp.
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

} // namespace

int CreateTextSpool() {
    const std::string dir = SpoolDirectory();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = dir + "/pfbk-text-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

int ReopenTextSpool(int spool) {
    // Through /proc the spool opens with an offset of its own, at 0.
    const std::string self = "/proc/self/fd/" + std::to_string(spool);
    int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return fd;
    // A duplicate shares its offset with spool, so the rewind moves both.
    fd = ::fcntl(spool, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}
