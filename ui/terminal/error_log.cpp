/*
 * Swaps descriptor 2 between the terminal and a log file. SendErrorsToLog keeps a copy of the old
 * descriptor in savedStderr and puts the log in its place; SendErrorsBack restores it from that
 * copy. A savedStderr of -1 means standard error is not taken.
 */
#include "ui/terminal/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int savedStderr = -1;
constexpr off_t LogLimit = 1 << 20;

bool MakeDir(const std::string &path) {
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

int OpenLog() {
    const std::string path = ErrorLogPath();
    if (path.empty()) return -1;
    // The folders up to the log's own, as far as they are missing.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (!MakeDir(path.substr(0, slash))) return -1;
    // A symbolic link as the last part of the path fails here and anything but a regular file
    // fails below; the caller then uses /dev/null.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // Checked only at opening, so one run can grow the file past 1048576 bytes; the next opening
    // empties it.
    if (st.st_size > LogLimit && ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
} // namespace

std::string ErrorLogPath() {
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/pfbk/messages.log";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/pfbk/messages.log";
    return std::string();
}

void SendErrorsToLog() {
    if (savedStderr >= 0) return;
    std::fflush(stderr);
    int log = OpenLog();
    if (log >= 0) {
        char stamp[32] = "";
        const std::time_t now = std::time(nullptr);
        struct tm local;
        if (localtime_r(&now, &local))
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        const std::string head =
            "--- pfbk " + std::to_string(getpid()) + ", " + stamp + ": экран открыт\n";
        [[maybe_unused]] const ssize_t n = write(log, head.data(), head.size());
    } else {
        log = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    if (log < 0) return;
    // The copy is closed on exec, while the descriptor 2 made by dup2 stays open, so started
    // commands write to the log.
    savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedStderr < 0 || dup2(log, STDERR_FILENO) < 0) {
        if (savedStderr >= 0) close(savedStderr);
        savedStderr = -1;
    }
    close(log);
}

void SendErrorsBack() {
    if (savedStderr < 0) return;
    // Text still buffered belongs in the log, so it goes out before the switch.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    savedStderr = -1;
}
