#include "base/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool OpenStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the one that is closed.
        int got;
        do {
            got = open("/dev/null", O_RDWR | O_NOCTTY);
        } while (got < 0 && errno == EINTR);
        if (got != fd) {
            if (got >= 0) close(got);
            return false;
        }
    }
    return true;
}
