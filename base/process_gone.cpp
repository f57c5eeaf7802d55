#include "base/process_gone.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ProcessIsGone(pid_t pid) {
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    // /proc/PID/stat: "PID (COMMAND) STATE ...", where COMMAND may itself
    // hold blanks and parentheses: the state follows the last ')'.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char *close = std::strrchr(buf, ')');
    if (!close || close[1] != ' ') return false;
    return close[2] == 'Z' || close[2] == 'X';
}
