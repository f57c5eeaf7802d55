/*
 * Hands write(2) to the shared loop; the count stays local, so callers learn only success or
 * failure.
 */
#include "base/write_all.h"

#include <unistd.h>

bool WriteAll(int fd, const void *bytes, std::size_t n) {
    std::size_t done = 0;
    return WriteAllThrough([fd](const void *p, std::size_t count) { return ::write(fd, p, count); },
                           bytes, n, done);
}
