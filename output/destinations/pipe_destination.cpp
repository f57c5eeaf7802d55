// |COMMAND: the stream goes to COMMAND's standard input, run by /bin/sh in a
// process group of its own, started by the first write of a print command
// and closed when the command ends. Every wait for it counts real time and
// gives up at once on a pending stop or the operator's key.
#include "output/destinations/destination.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/crash_cleanup.h"
#include "base/monotonic_clock.h"
#include "session/operator.h"

extern char **environ;

namespace {

struct PipeState {
    std::string command;
    int fd = -1; // the pipe's write end
    pid_t child = -1;
    // A command of the current print went away before the print was done:
    // what it had not taken yet is lost, even if a new one took the rest.
    bool commandBroke = false;
};

PipeState Pipe;

constexpr int ExitWaitMs = 30000;  // after its input is closed
constexpr int BrokenWaitMs = 1000; // after it has stopped reading
constexpr int SliceMs = 10;

void CloseFd() {
    if (Pipe.fd >= 0) close(Pipe.fd);
    Pipe.fd = -1;
}

// The command's whole group, not only its shell, is ended and awaited.
void EndGroup() {
    if (Pipe.child < 0) return;
    CloseFd();
    kill(-Pipe.child, SIGTERM);
    int status = 0;
    for (const long long end = MonotonicMs() + 300; waitpid(Pipe.child, &status, WNOHANG) == 0;) {
        if (MonotonicMs() >= end) {
            kill(-Pipe.child, SIGKILL);
            while (waitpid(Pipe.child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        SleepMs(SliceMs);
    }
    // Whatever the shell left in the group goes with it.
    kill(-Pipe.child, SIGKILL);
    Pipe.child = -1;
}

// Waits for the command for limitMs at most; then, or on a stop, ends it.
// Gives whether it ended by itself with status 0.
bool ReapChild(int limitMs) {
    if (Pipe.child < 0) return true;
    int status = 0;
    const long long end = MonotonicMs() + limitMs;
    for (;;) {
        const pid_t r = waitpid(Pipe.child, &status, WNOHANG);
        if (r == Pipe.child || (r < 0 && errno != EINTR)) {
            Pipe.child = -1;
            return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (MonotonicMs() >= end || WaitAbandoned()) {
            EndGroup();
            return false;
        }
        SleepMs(SliceMs);
    }
}

// From a crash's signal handler: the command's whole group goes with the
// program instead of living on as orphans (kill is safe there).
void EndCommandGroupAtCrash() {
    const pid_t child = Pipe.child;
    if (child > 0) kill(-child, SIGTERM);
}

bool StartCommand() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The command's own chatter (a spooler's job number) must not land on
    // the program's screen; without the screen, its output and its errors
    // are the run's own, where the operator hears them (a filter's stream
    // among them: '|cat' > BOOK.PRN).
    if (!OperatorHearsCommands()) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &def);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // A group of its own, so that whatever the shell starts can be ended
    // with it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);
    char sh[] = "sh", dashC[] = "-c";
    std::string cmd = Pipe.command;
    char *argv[] = {sh, dashC, cmd.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return false;
    }
    Pipe.child = pid;
    AddCrashCleanup(EndCommandGroupAtCrash);
    Pipe.fd = fds[1];
    const int fl = fcntl(Pipe.fd, F_GETFL);
    if (fl >= 0) fcntl(Pipe.fd, F_SETFL, fl | O_NONBLOCK);
    return true;
}

// Bytes written into the pipe that its command has not read yet.
int UnreadInPipe() {
    int unread = 0;
    if (Pipe.fd < 0 || ioctl(Pipe.fd, FIONREAD, &unread) != 0) return 0;
    return unread;
}

void Open(const ParsedDestination &d) {
    Pipe = PipeState();
    Pipe.command = d.target;
}

bool Write(std::string_view bytes, std::size_t &done) {
    if (Pipe.fd < 0) {
        if (!StartCommand()) return false;
        done = 0; // a new command has seen nothing of an earlier, broken one
    }
    if (WriteToFd(Pipe.fd, true, bytes, done)) return true;
    if (errno == EPIPE) {
        // Started anew on the next try.
        Pipe.commandBroke = true;
        CloseFd();
        ReapChild(BrokenWaitMs);
    }
    return false;
}

// Waits until the command has taken every byte of the side, has died or
// exited with bytes left, or takes nothing for the time-out.
SideFate Fate() {
    if (Pipe.child < 0) return SideFate::Taken;
    for (const long long end = MonotonicMs() + PortShared.timeoutMs;;) {
        int status = 0;
        if (waitpid(Pipe.child, &status, WNOHANG) == Pipe.child) {
            // Gone: the side counts only if it took every byte and ended well.
            const bool ok = UnreadInPipe() == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            CloseFd();
            Pipe.child = -1;
            return ok ? SideFate::Taken : SideFate::Lost;
        }
        if (UnreadInPipe() == 0) return SideFate::Taken;
        if (MonotonicMs() >= end) {
            // A command that takes nothing for this long is not a printer
            // that is ready; the side is sent again to a new one.
            EndGroup();
            return SideFate::Lost;
        }
        if (WaitAbandoned()) return SideFate::Interrupted;
        SleepMs(SliceMs);
    }
}

// The command gets the time to take what is still in the pipe before its
// input ends; bytes left there by a command that has gone are lost. A print
// the operator stopped does not wait long for a command that has stopped
// taking bytes, and a stop (a signal, or the operator's key) ends the wait
// and the command at once.
bool EndCommand(bool stoppedByOperator) {
    const bool broke = Pipe.commandBroke;
    Pipe.commandBroke = false;
    if (Pipe.child < 0) {
        CloseFd();
        return !broke;
    }
    const int limitMs = stoppedByOperator ? BrokenWaitMs : ExitWaitMs;
    const long long end = MonotonicMs() + limitMs;
    int status = 0;
    for (;;) {
        if (waitpid(Pipe.child, &status, WNOHANG) == Pipe.child) {
            const bool lost = UnreadInPipe() > 0;
            CloseFd();
            Pipe.child = -1;
            return !broke && !lost && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (WaitAbandoned()) {
            EndGroup();
            return false;
        }
        if (MonotonicMs() >= end || UnreadInPipe() == 0) break;
        SleepMs(SliceMs);
    }
    CloseFd();
    const long long left = end - MonotonicMs();
    return ReapChild(static_cast<int>(left > 0 ? left : 0)) && !broke;
}

void Stop() {
    EndGroup();
}

bool Close() {
    return EndCommand(false);
}

bool CommandRunning() {
    return Pipe.child >= 0;
}

} // namespace

const DestinationRec PipeDestination = {
    Open,           Write,          DestinationYes, DestinationYes, Fate,
    EndCommand,     DestinationYes, Stop,           Close,          DestinationNothingToDo,
    CommandRunning, false,          false,          false,          false};
