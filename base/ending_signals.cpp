/*
 * Walks fixed lists of signals, handing each number to the caller's function, and wraps sigaction,
 * through which the write signals are set to be ignored.
 */
#include "base/ending_signals.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

void ForEachEndingSignal(void (*install)(int sig)) {
    static const int named[] = {SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGPWR,  SIGIO,   SIGSTKFLT};
    for (int sig : named)
        install(sig);
    // In glibc these limits are run-time calls, since the C library keeps the first real-time
    // signals for itself.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        install(sig);
}

void ForEachCrashSignal(void (*install)(int sig)) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS, SIGTRAP})
        install(sig);
}

void IgnoreWriteSignals() {
    for (int sig : {SIGPIPE, SIGXFSZ})
        InstallSignalHandler(sig, SIG_IGN, 0);
}

void InstallSignalHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}
