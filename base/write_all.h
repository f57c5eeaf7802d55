// Writing every byte of a buffer. A write may take fewer bytes than it was
// given (a pipe with little room, a signal arriving half-way) or none at all
// when a signal comes first (EINTR): the loop here goes on until all have
// gone or a write fails.
#pragma once
#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Writes bytes[done..n) through put(p, count), which writes as write(2) does
// (the count taken, or -1 with errno set); done counts what went, so a caller
// that must wait for room goes on from where it stopped. False when a write
// fails (errno tells why) or takes nothing (errno is then ENOSPC).
// Async-signal-safe when put is.
template <class Put>
bool WriteAllThrough(Put &&put, const void *bytes, std::size_t n, std::size_t &done) {
    const char *p = static_cast<const char *>(bytes);
    while (done < n) {
        const auto took = put(p + done, n - done);
        if (took < 0 && errno == EINTR) continue;
        if (took <= 0) {
            if (took == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(took);
    }
    return true;
}

// The same through write(2) to fd, from the first byte. Async-signal-safe.
bool WriteAll(int fd, const void *bytes, std::size_t n);
