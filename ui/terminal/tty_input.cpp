/*
 * Polls the terminal together with the wake pipe, and reads bytes in a separate step. Nothing here
 * empties the pipe, so waits keep returning Woken until it is drained elsewhere.
 */
#include "ui/terminal/tty_input.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "ui/terminal/tty_guard.h"

TtyWait TtyWaitInput(int fd, int timeoutMs) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {TtyGuardWakeFd(), POLLIN, 0}};
    const int n = poll(p, p[1].fd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) return errno == EINTR ? TtyWait::Woken : TtyWait::HangUp;
    if (n == 0) return TtyWait::Timeout;
    if (p[1].fd >= 0 && (p[1].revents & POLLIN)) return TtyWait::Woken;
    // Tested before hang-up, so bytes still queued when the terminal goes are read first.
    if (p[0].revents & POLLIN) return TtyWait::Input;
    if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return TtyWait::HangUp;
    return TtyWait::Timeout;
}

TtyWait TtyWaitWake(int ms) {
    struct pollfd p = {TtyGuardWakeFd(), POLLIN, 0};
    // Without a pipe, poll watches nothing and simply sleeps for ms.
    const int n = poll(&p, p.fd >= 0 ? 1 : 0, ms);
    if (n < 0) return TtyWait::Woken;
    return n == 0 ? TtyWait::Timeout : TtyWait::Woken;
}

long TtyReadAvailable(int fd, std::uint8_t *buf, std::size_t size) {
    struct pollfd p = {fd, POLLIN, 0};
    // The zero timeout keeps read from blocking on an idle fd. Size must be above 0, or read's 0
    // would pass for end of file.
    if (poll(&p, 1, 0) <= 0) return 0;
    if (!(p.revents & POLLIN)) return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
    for (;;) {
        const ssize_t r = read(fd, buf, size);
        if (r > 0) return static_cast<long>(r);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return -1; // end of file or I/O error: the terminal hung up
    }
}
