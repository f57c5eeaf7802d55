#include "ui/terminal/tty_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "base/crash_cleanup.h"
#include "base/ending_signals.h"
#include "base/halt.h"
#include "base/write_all.h"

namespace {

int ttyFd = -1;
struct termios savedModes;
volatile std::sig_atomic_t haveSaved = 0;

// Written by the crash handler as they are, so kept in plain memory.
char leaveBytes[256];
volatile std::sig_atomic_t leaveLength = 0;
volatile std::sig_atomic_t screenActive = 0;

volatile std::sig_atomic_t resized = 0;
int wakePipe[2] = {-1, -1};

// A stack of its own, so that a crash by stack overflow still restores.
alignas(16) char signalStack[64 * 1024];

void Wake() {
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char c = '!';
        [[maybe_unused]] ssize_t r = write(wakePipe[1], &c, 1);
    }
    errno = saved;
}

// Async-signal-safe: put the terminal back, let the registered cleanups run,
// then let the signal take its default course.
void LastRites(int sig) {
    if (haveSaved) tcsetattr(ttyFd, TCSANOW, &savedModes);
    if (screenActive && leaveLength > 0)
        WriteAll(STDOUT_FILENO, leaveBytes, static_cast<std::size_t>(leaveLength));
    RunCrashCleanups();
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
    _exit(128 + sig); // for a signal whose default action does not end the process
}

void OnCrash(int sig) {
    LastRites(sig);
}

// The program ends at its next key read or screen update. If it has not
// taken the first request yet, it is not responding: end it the hard way.
void OnTerminate(int sig) {
    if (TerminatePending() != 0) LastRites(sig);
    SignalTerminate(128 + sig);
    Wake();
}

void OnInterrupt(int sig) {
    if (BreakPending()) LastRites(sig);
    SignalBreak();
    Wake();
}

void OnResize(int) {
    resized = 1;
    Wake();
}

void RestoreAtExit() {
    TtyGuardRestoreModes();
}

bool MakePipe() {
    if (wakePipe[0] >= 0) return true;
    if (pipe(wakePipe) != 0) return false;
    for (int fd : wakePipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

} // namespace

bool TtyGuardStart(int fd) {
    if (tcgetattr(fd, &savedModes) != 0) return false;
    if (!MakePipe()) return false;
    ttyFd = fd;
    haveSaved = 1;
    std::atexit(RestoreAtExit);
    KeepTeardownAtHalt();

    stack_t ss;
    ss.ss_sp = signalStack;
    ss.ss_size = sizeof signalStack;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);

    InstallSignalHandler(SIGINT, OnInterrupt, SA_RESTART);
    ForEachEndingSignal([](int sig) { InstallSignalHandler(sig, OnTerminate, SA_RESTART); });
    InstallSignalHandler(SIGWINCH, OnResize, SA_RESTART);
    ForEachCrashSignal(
        [](int sig) { InstallSignalHandler(sig, OnCrash, SA_ONSTACK | SA_RESETHAND); });
    return true;
}

void TtyGuardSetLeaveBytes(const std::string &bytes) {
    leaveLength = 0;
    const std::size_t n = bytes.size() < sizeof leaveBytes ? bytes.size() : sizeof leaveBytes;
    std::memcpy(leaveBytes, bytes.data(), n);
    leaveLength = static_cast<std::sig_atomic_t>(n);
}

void TtyGuardScreenActive(bool active) {
    screenActive = active ? 1 : 0;
}

void TtyGuardRestoreModes() {
    if (haveSaved) tcsetattr(ttyFd, TCSADRAIN, &savedModes);
}

void TtyGuardKeyReadModes() {
    if (!haveSaved) return;
    struct termios t = savedModes;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(ttyFd, TCSADRAIN, &t);
}

int TtyGuardWakeFd() {
    return wakePipe[0];
}

void TtyGuardDrainWake() {
    char buf[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
    }
}

bool TtyGuardTakeResize() {
    if (!resized) return false;
    resized = 0;
    return true;
}
