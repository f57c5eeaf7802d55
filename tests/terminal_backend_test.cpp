// The terminal back-end in a child process on a pseudo-terminal: the test
// plays the terminal, reading what the program draws and typing at it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/halt_catch.h"
#include "ui/backend.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/terminal/terminal_backend.h"
#include "ui/terminal/terminal_io.h"
#include "ui/text_output.h"

namespace {

struct ChildReport {
    int started;
    int sixel;
    std::uint16_t key;
    int haltCode;
};

struct Pty {
    int master = -1;
    std::string slaveName;
};

bool OpenPty(Pty &p, int cols, int rows) {
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return false;
    p.slaveName = ptsname(p.master);
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    return ioctl(p.master, TIOCSWINSZ, &ws) == 0;
}

// In the child: the pty becomes the controlling terminal and stdin/stdout.
// xterm-256color says it can change its palette; with COLORTERM the program
// takes direct colour and does not ask whether the palette works.
void BecomeTerminalChild(const Pty &p, const char *colorterm = "truecolor") {
    setsid();
    const int slave = open(p.slaveName.c_str(), O_RDWR);
    if (slave < 0) _exit(90);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    close(p.master);
    setenv("TERM", "xterm-256color", 1);
    if (colorterm)
        setenv("COLORTERM", colorterm, 1);
    else
        unsetenv("COLORTERM");
}

// Plays the terminal until the child ends: collects its output and sends
// each step's bytes once its trigger has appeared in the output (no trigger:
// right after the step before), pausing delayMs first.
struct Script {
    const char *trigger;
    int delayMs;
    std::string answer;
};

std::string PlayTerminal(int master, pid_t child, const std::vector<Script> &script) {
    std::string seen;
    std::size_t next = 0, searchFrom = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        struct pollfd pfd = {master, POLLIN, 0};
        const int ready = poll(&pfd, 1, 25);
        if (ready > 0 && (pfd.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
        } else if (ready > 0) {
            // No slave side open at this moment: nothing comes until the
            // child opens it or ends.
            const int exited = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
            if (exited >= 0) {
                struct pollfd end = {exited, POLLIN, 0};
                poll(&end, 1, 25);
                close(exited);
            }
        }
        while (next < script.size()) {
            const char *trigger = script[next].trigger;
            const std::size_t at = trigger ? seen.find(trigger, searchFrom) : searchFrom;
            if (at == std::string::npos) break;
            {
                searchFrom = trigger ? at + 1 : at;
                if (script[next].delayMs > 0) usleep(script[next].delayMs * 1000);
                const std::string &a = script[next].answer;
                if (write(master, a.data(), a.size()) < 0) break;
                ++next;
            }
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            // Whatever is still buffered.
            char buf[4096];
            ssize_t n;
            while (poll(&pfd, 1, 0) > 0 && (n = read(master, buf, sizeof buf)) > 0)
                seen.append(buf, static_cast<std::size_t>(n));
            return seen;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return seen + "<timeout>";
}

bool SameModes(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalBackend, DeviceAttributesAnswerIsNotTakenForKeys) {
    Pty pty;
    ASSERT_TRUE(OpenPty(pty, 80, 25));
    termios before;
    ASSERT_EQ(tcgetattr(pty.master, &before), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BecomeTerminalChild(pty);
        ChildReport r;
        std::memset(&r, 0, sizeof r); // the padding after key goes down the pipe too
        r.started = UseTerminalBackend() ? 1 : 0;
        if (r.started) {
            WriteAt("Hello", 1, 1, 0x1F);
            PresentNow();
            r.sixel = TerminalHasSixel(3000) ? 1 : 0;
            r.key = ReadKeyCode();
            try {
                ReadKeyChar(); // Ctrl-C is the break that ends the program
            } catch (const HaltCalled &h) {
                r.haltCode = h.code;
            }
            EndScreen();
        }
        if (write(report[1], &r, sizeof r) < 0) _exit(91);
        std::exit(0); // the exit procedures put the terminal back
    }
    close(report[1]);
    // The answer, then a key and Ctrl-C in the same burst.
    const std::string answer = "\x1b[?62;4;22c"
                               "x\x03";
    const std::string out = PlayTerminal(pty.master, child, {{"\x1b[c", 0, answer}});
    ChildReport r{};
    ASSERT_EQ(read(report[0], &r, sizeof r), static_cast<ssize_t>(sizeof r)) << out;
    close(report[0]);
    EXPECT_EQ(r.started, 1);
    EXPECT_EQ(r.sixel, 1);
    EXPECT_EQ(r.key, 0x2D78) << "the key typed after the answer";
    EXPECT_EQ(r.haltCode, 255);
    EXPECT_EQ(out.find("<timeout>"), std::string::npos);
    // Drawn on the alternate screen, which is left at the end.
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(out.find("Hello"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    termios after;
    ASSERT_EQ(tcgetattr(pty.master, &after), 0);
    EXPECT_TRUE(SameModes(before, after));
    close(pty.master);
}

TEST(TerminalBackend, KeysFromTheTtyWithTheirTiming) {
    Pty pty;
    ASSERT_TRUE(OpenPty(pty, 80, 25));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    constexpr int Count = 5;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BecomeTerminalChild(pty);
        std::uint16_t keys[Count] = {};
        if (UseTerminalBackend()) {
            WriteAt("Ready", 1, 1, 0x07);
            for (std::uint16_t &k : keys)
                k = ReadKeyCode();
            EndScreen();
        }
        if (write(report[1], keys, sizeof keys) < 0) _exit(91);
        std::exit(0);
    }
    close(report[1]);
    const std::string out = PlayTerminal(pty.master, child,
                                         {
                                             {"Ready", 0, "\x1b"},    // Esc alone, then a pause
                                             {nullptr, 200, "\x1b["}, // a sequence cut in two
                                             {nullptr, 5, "1;5H"},
                                             {nullptr, 0, "\xD0\x99"},   // Й
                                             {nullptr, 0, "\x1b[?1;2c"}, // a late answer: no key
                                             {nullptr, 0, "\x1b[6~\r"},
                                         });
    std::uint16_t keys[Count] = {};
    ASSERT_EQ(read(report[0], keys, sizeof keys), static_cast<ssize_t>(sizeof keys)) << out;
    close(report[0]);
    const std::uint16_t expected[Count] = {Key::Esc, Key::CtrlHome, 0x1089, Key::PgDn, Key::Enter};
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(keys[i], expected[i]) << i;
    close(pty.master);
}

// Below 80 x 25 the request to enlarge the window is up and keys mean
// nothing, but Esc: it still leaves whatever the user can no longer see.
// Under a picture of the graphics view, which has no such request, every key
// counts.
TEST(TerminalBackend, OnlyEscPassesTheRequestToEnlarge) {
    Pty pty;
    ASSERT_TRUE(OpenPty(pty, 60, 20));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BecomeTerminalChild(pty);
        std::uint16_t keys[2] = {};
        if (UseTerminalBackend()) {
            PresentNow();
            keys[0] = ReadKeyCode();
            TerminalSuspendOutput();
            TerminalWriteRaw("picture", 7);
            keys[1] = ReadKeyCode();
            TerminalResumeOutput();
            EndScreen();
        }
        if (write(report[1], keys, sizeof keys) < 0) _exit(91);
        std::exit(0);
    }
    close(report[1]);
    const std::string out = PlayTerminal(pty.master, child,
                                         {{"80\xC3\x97"
                                           "25",
                                           0, "x\r\x1b[6~"},
                                          {nullptr, 100, "\x1b"},
                                          {"picture", 0, "\x1b[6~"}});
    std::uint16_t keys[2] = {};
    ASSERT_EQ(read(report[0], keys, sizeof keys), static_cast<ssize_t>(sizeof keys)) << out;
    close(report[0]);
    EXPECT_EQ(keys[0], Key::Esc);
    EXPECT_EQ(keys[1], Key::PgDn);
    close(pty.master);
}

// Brown is 0xAA5500 however the terminal takes colours: set by RGB where it
// says it can, through its palette where the palette reads back as set, else
// the nearest of its fixed 256.
TEST(TerminalBackend, ColoursByWhatTheTerminalReallyDoes) {
    const std::string da = "\x1b[?62;22c";
    struct Case {
        const char *colorterm;
        std::string answer; // to the palette question; empty: never asked
        std::string drawn;  // how the brown background comes out
    } cases[] = {
        {"truecolor", "", "\x1b[48;2;170;85;0mBrown"},
        {nullptr, "\x1b]4;3;rgb:aaaa/5555/0000\x1b\\" + da, "\x1b[43mBrown"},
        {nullptr, da, "\x1b[48;5;130mBrown"},                                       // no answer
        {nullptr, "\x1b]4;3;rgb:cdcd/0000/0000\x1b\\" + da, "\x1b[48;5;130mBrown"}, // ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drawn.substr(1));
        Pty pty;
        ASSERT_TRUE(OpenPty(pty, 80, 25));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            BecomeTerminalChild(pty, c.colorterm);
            if (!UseTerminalBackend()) _exit(92);
            WriteAt("Brown", 1, 1, 0x6E);
            PresentNow();
            EndScreen();
            std::exit(0);
        }
        std::vector<Script> script;
        if (!c.answer.empty()) script.push_back({"\x1b]4;3;?", 0, c.answer});
        const std::string out = PlayTerminal(pty.master, child, script);
        EXPECT_EQ(out.find("<timeout>"), std::string::npos);
        EXPECT_NE(out.find(c.drawn), std::string::npos) << out;
        // The palette is set only where it may work, and given back either way.
        const bool asked = !c.answer.empty();
        EXPECT_EQ(out.find("\x1b]4;3;rgb:AA/55/00") != std::string::npos, asked);
        EXPECT_EQ(out.find("\x1b]104") != std::string::npos, asked);
        close(pty.master);
    }
}

} // namespace
