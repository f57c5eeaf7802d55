/*
 * Runs the program under test on a pseudo-terminal and plays the terminal at the master end.
 * PtyStart prepares the scratch folder, the window size and the child; after that, output is
 * collected and questions are answered only while PtyWaitFor or PtyExitCode is running, since both
 * go through Read, which calls Answer. The state lives in PtyProgram, whose output and question
 * counters are not reset, so each run needs a fresh one. PtyEnd, also called by the destructor,
 * releases what a start left behind, even a failed one.
 */
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_tree.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void Answer(PtyProgram &p) {
    // Held answers go out on the first call after lateAt, not by a timer, so something must keep
    // calling Read.
    if (!p.lateAnswers.empty() && NowMs() >= p.lateAt) {
        if (write(p.master, p.lateAnswers.data(), p.lateAnswers.size()) < 0) return;
        p.lateAnswers.clear();
    }
    struct Question {
        const char *asked;
        const std::string *answer;
    };
    const Question questions[] = {{"\x1b_Gi=31,", &p.terminal.kittyAnswer},
                                  {"\x1b[14t", &p.terminal.areaAnswer},
                                  {"\x1b[16t", &p.terminal.cellAnswer},
                                  {"\x1b[?2;1;0S", &p.terminal.sixelLimitAnswer},
                                  {"\x1b[c", &p.terminal.attributesAnswer}};
    // Questions are answered in the order they were asked, as terminals do.
    for (;;) {
        std::size_t first = std::string::npos;
        const Question *which = nullptr;
        // Picks the earliest question not yet answered. One that has arrived only in part is not
        // found, and matches on a later call when the rest has been appended.
        for (const Question &q : questions) {
            const std::size_t at = p.output.find(q.asked, p.answeredUpTo);
            if (at != std::string::npos && at < first) {
                first = at;
                which = &q;
            }
        }
        if (!which) return;
        // One byte past the start is enough to keep this question from being found again.
        p.answeredUpTo = first + 1;
        // Taken before the count goes up, so the CSI c that closes the first round is itself still
        // late.
        const bool late = p.terminal.firstRoundLateMs != 0 && p.attributeQuestions == 0;
        if (which->answer == &p.terminal.attributesAnswer) ++p.attributeQuestions;
        if (late) {
            if (p.terminal.firstRoundLateMs > 0) {
                // The first held question sets the time for the whole round: with 300 ms,
                // questions seen at 1000 and 1010 are both answered from 1300 on.
                if (p.lateAnswers.empty())
                    p.lateAt = NowMs() + static_cast<std::uint64_t>(p.terminal.firstRoundLateMs);
                p.lateAnswers += *which->answer;
            }
        } else if (!which->answer->empty() &&
                   write(p.master, which->answer->data(), which->answer->size()) < 0) {
            return;
        }
    }
}

void Read(PtyProgram &p, int ms) {
    struct pollfd pfd = {p.master, POLLIN, 0};
    if (poll(&pfd, 1, ms) > 0 && (pfd.revents & POLLIN)) {
        char buf[65536];
        const ssize_t n = read(p.master, buf, sizeof buf);
        if (n > 0) p.output.append(buf, static_cast<std::size_t>(n));
    } else if ((pfd.revents & (POLLHUP | POLLERR)) && p.pid > 0 && ms > 0) {
        // No slave side open: nothing to read until the program ends.
        const int exited = static_cast<int>(syscall(SYS_pidfd_open, p.pid, 0));
        if (exited >= 0) {
            struct pollfd end = {exited, POLLIN, 0};
            poll(&end, 1, ms);
            close(exited);
        }
    }
    // Runs even when nothing was read, so that late answers can fall due during silence.
    Answer(p);
}
} // namespace

PtyProgram::~PtyProgram() {
    PtyEnd(*this);
}

// True means only that the fork succeeded. A step that fails in the child shows up later as its
// exit code: 90 for opening the slave, 93 for the memory limit, 91 for the working directory, 92
// for the exec.
bool PtyStart(PtyProgram &p, const PlayedTerminal &t, const std::vector<std::string> &args,
              const std::vector<std::pair<std::string, std::string>> &files) {
    p.workDir = MakeTempDir("pfbk-pty");
    if (p.workDir.empty()) return false;
    for (const auto &[name, content] : files)
        std::ofstream(p.workDir + "/" + name, std::ios::binary) << content;
    p.terminal = t;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return false;
    const std::string slaveName = ptsname(p.master);
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(t.cols);
    ws.ws_row = static_cast<unsigned short>(t.rows);
    ws.ws_xpixel = static_cast<unsigned short>(t.kernelWidthPx);
    ws.ws_ypixel = static_cast<unsigned short>(t.kernelHeightPx);
    // Set before the fork, so the program finds the right size from its first look.
    if (ioctl(p.master, TIOCSWINSZ, &ws) != 0) return false;
    p.pid = fork();
    if (p.pid < 0) return false;
    if (p.pid == 0) {
        // Only a session leader without a controlling terminal can take one, so this must precede
        // TIOCSCTTY.
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(90);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        // A copy of the master kept here would stop the terminal from hanging up when the test
        // closes its own.
        close(p.master);
        if (t.addressSpaceBytes > 0) {
            // Sets the soft and the hard limit alike, and both stay in force across the exec.
            const struct rlimit limit = {t.addressSpaceBytes, t.addressSpaceBytes};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(93);
        }
        if (chdir(p.workDir.c_str()) != 0) _exit(91);
        setenv("TERM", "xterm-256color", 1);
        // What the screen's standard error is kept in stays in the scratch folder.
        setenv("XDG_STATE_HOME", (p.workDir + "/.state").c_str(), 1);
        for (const char *v : {"TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY", "SSH_CONNECTION",
                              "SSH_TTY", "SSH_CLIENT"})
            unsetenv(v);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(PFBK_BINARY));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(PFBK_BINARY, argv.data());
        _exit(92);
    }
    return true;
}

// Output already collected counts too, so from should lie past any earlier match. An empty text
// never matches, which makes the call run for the full ms and return false.
bool PtyWaitFor(PtyProgram &p, const std::string &text, std::size_t from, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (!text.empty() && p.output.find(text, from) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        Read(p, 20);
    }
}

// Sends the keys without reading; their effect on the output is seen in the next PtyWaitFor or
// PtyExitCode.
void PtyType(PtyProgram &p, const std::string &bytes) {
    if (write(p.master, bytes.data(), bytes.size()) < 0) return;
}

int PtyExitCode(PtyProgram &p, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (p.pid > 0) {
        int status = 0;
        if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
            // The pid is forgotten once reaped, so PtyEnd cannot signal a process that has since
            // been given the same number.
            p.pid = -1;
            Read(p, 0);
            // A death by signal is reported as shells do: SIGKILL, 9, gives 137.
            p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
        Read(p, 20);
    }
    return p.exitCode;
}

void PtyEnd(PtyProgram &p) {
    if (p.pid > 0) {
        // The program is killed and reaped before its folder is removed, so it can no longer write
        // there.
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
        p.pid = -1;
    }
    if (p.master >= 0) close(p.master);
    p.master = -1;
    RemoveTempDir(p.workDir);
    p.workDir.clear();
}
