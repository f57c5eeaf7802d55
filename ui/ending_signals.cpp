/*
 * Passes eleven named signals and every realtime one to a caller's installer, and ignores two
 * signals that writing can raise.
 */
#include "ui/ending_signals.h"

#include <csignal>
#include <cstring>
#include <initializer_list>

void ForEachEndingSignal(void (*install)(int sig)) {
    static const int named[] = {SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGPWR,  SIGIO,   SIGSTKFLT};
    for (int sig : named)
        install(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        install(sig);
}

void IgnoreWriteSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    // Ignored, these leave the write to fail with EPIPE or EFBIG instead of ending the process.
    for (int sig : {SIGPIPE, SIGXFSZ})
        sigaction(sig, &sa, nullptr);
}
