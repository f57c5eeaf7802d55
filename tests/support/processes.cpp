/*
 * Observes and controls other processes through /proc, ioctl and signals. The waits that poll go
 * through WaitUntil, except WaitPipeDrained, which has a tighter loop of its own. StatOf supplies
 * the state and processor time that WaitAsleep and KillGroupAt judge by, and ProcessDir finds a
 * process by its command line for ProcessRuns and InputPipeHolds. KillGroupAt needs a leader whose
 * pid is also its group number, as StartInOwnGroup arranges.
 */
#include "support/processes.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The state letter and the processor time of pid, from /proc/pid/stat.
bool StatOf(pid_t pid, char &state, unsigned long long &ticks) {
    // A process that is gone gives an empty text, hence no ')' and false. The last ')' is sought
    // because the name may contain one too.
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')'); // the name may hold spaces
    if (close == std::string::npos) return false;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    in >> state;
    // The state was field 3; ten more are passed over so that the next two read are fields 14 and
    // 15, user and system time.
    for (int i = 4; i <= 13 && in >> field;) // ppid .. cmajflt
        ++i;
    unsigned long long utime = 0, stime = 0;
    if (!(in >> utime >> stime)) return false;
    ticks = utime + stime;
    return true;
}

} // namespace

bool WaitUntil(const std::function<bool()> &holds, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Asked before the clock is looked at, so the condition is tried at least once even with a
        // timeout of 0.
        if (holds()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Builds the form /proc/pid/cmdline has, a NUL after each argument: {"sleep", "20"} becomes nine
// bytes. The first process that matches is returned, so the command line should be unique to the
// test.
std::string ProcessDir(const std::vector<std::string> &argv) {
    std::string wanted;
    for (const std::string &a : argv)
        wanted += a + '\0';
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (Slurp(entry.path().string() + "/cmdline") == wanted) return entry.path().string();
    }
    return "";
}

bool ProcessRuns(const std::vector<std::string> &argv) {
    return !ProcessDir(argv).empty();
}

bool InputPipeHolds(const std::vector<std::string> &argv) {
    const std::string dir = ProcessDir(argv);
    if (dir.empty()) return false;
    // Opening the link gives a second reader of the same pipe, and FIONREAD counts the bytes
    // without taking any. It is closed at once, since a writer gets no SIGPIPE while any reader is
    // left.
    const int fd = open((dir + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int unread = 0;
    const bool holds = ioctl(fd, FIONREAD, &unread) == 0 && unread > 0;
    close(fd);
    return holds;
}

// Sees only children made by the main thread, and returns the first one listed.
pid_t ChildOf(pid_t pid) {
    const std::string p = std::to_string(pid);
    std::istringstream children(Slurp("/proc/" + p + "/task/" + p + "/children"));
    pid_t child = -1;
    return children >> child ? child : -1;
}

bool WaitAsleep(pid_t pid, int timeoutMs) {
    int still = 0;
    // No real tick count equals this, so the first look never counts: six equal looks asleep take
    // still from 0 to 5.
    unsigned long long last = ~0ull;
    return WaitUntil(
        [&] {
            char state = 0;
            unsigned long long ticks = 0;
            if (!StatOf(pid, state, ticks)) return false;
            still = state == 'S' && ticks == last ? still + 1 : 0;
            last = ticks;
            return still >= 5; // fifty milliseconds without a tick
        },
        timeoutMs);
}

long long ReadOffset(pid_t pid, const std::string &path) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto &fd : std::filesystem::directory_iterator(dir + "/fd", ec)) {
        // The link holds the absolute path with symbolic links resolved, so path must be given in
        // that form to match.
        if (std::filesystem::read_symlink(fd.path(), ec) != std::filesystem::path(path)) continue;
        std::istringstream info(Slurp(dir + "/fdinfo/" + fd.path().filename().string()));
        std::string key;
        long long pos = -1;
        if (info >> key >> pos && key == "pos:") return pos;
    }
    return -1;
}

bool WaitPipeDrained(int fd, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int unread = 0; ioctl(fd, FIONREAD, &unread) == 0 && unread > 0;) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield(); // a piece is taken in microseconds
    }
    return true;
}

pid_t StartShell(const std::string &command) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        // _exit leaves the test's own exit handlers and buffered output alone in the forked copy.
        _exit(127);
    }
    return pid;
}

pid_t StartInOwnGroup(const std::string &command) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Done before the shell starts, so that what it runs inherits the new group and kill(-pid)
        // reaches it.
        setsid();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

void KillGroupAt(pid_t leader, std::chrono::milliseconds moment, bool children) {
    // The moment is the point of the sweep: nothing is waited for here.
    std::this_thread::sleep_for(moment);
    std::vector<pid_t> kids;
    if (children) {
        kill(-leader, SIGSTOP);
        // SIGSTOP takes effect some time after kill returns; the list of children is settled only
        // once the leader is seen stopped, ended or gone.
        WaitUntil([&] {
            char state = 0;
            unsigned long long ticks = 0;
            return !StatOf(leader, state, ticks) || state == 'T' || state == 'Z';
        });
        std::error_code ec;
        const std::string tasks = "/proc/" + std::to_string(leader) + "/task";
        // Children are listed under the thread that made them, so each thread is asked. This must
        // come before the kill, because a dead leader's children pass to another parent.
        for (const auto &task : std::filesystem::directory_iterator(tasks, ec)) {
            std::istringstream in(Slurp(task.path().string() + "/children"));
            for (pid_t kid; in >> kid;)
                kids.push_back(kid);
        }
    }
    kill(-leader, SIGKILL);
    for (const pid_t kid : kids)
        kill(kid, SIGKILL);
    waitpid(leader, nullptr, 0);
    // These are not children of the test, so waitpid cannot reap them; gone or zombie counts as
    // ended.
    for (const pid_t kid : kids)
        WaitUntil([&] {
            char state = 0;
            unsigned long long ticks = 0;
            return !StatOf(kid, state, ticks) || state == 'Z';
        });
}
