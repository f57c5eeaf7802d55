#include "base/halt.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/dynamic_library.h"

ExitProcType ExitProc = nullptr;
int ExitCode = 0;

namespace {
void (*haltHook)(int) = nullptr;
bool halting = false;
bool withoutTeardown = false;

// A build with AddressSanitizer checks for leaks in the teardown.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LeaksChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LeaksChecked = true;
#else
constexpr bool LeaksChecked = false;
#endif
#else
constexpr bool LeaksChecked = false;
#endif
// Set from signal handlers, so plain flags of the signal-safe kind.
volatile std::sig_atomic_t breakPending = 0;
volatile std::sig_atomic_t terminateCode = 0;
void (*volatile stopWake)() = nullptr;

void WakeWaits() {
    if (void (*wake)() = stopWake) wake();
}
} // namespace

void SetStopWake(void (*wake)()) {
    stopWake = wake;
}

void SetHaltHook(void (*hook)(int)) {
    haltHook = hook;
}

void Halt(int code) {
    ExitCode = code;
    // A second Halt from inside an exit procedure (a break while the exit
    // handler waits) must not run the chain again.
    if (!halting) {
        halting = true;
        while (ExitProc) {
            ExitProcType p = ExitProc;
            ExitProc = nullptr;
            p();
        }
        halting = false;
    }
    // A request to end that came after the last look for one (while the run
    // was already ending for another reason, or during the exit procedures)
    // still ends the process as that request: a caller that sent the signal
    // is told so by the exit code.
    if (terminateCode != 0) {
        ExitCode = terminateCode;
        terminateCode = 0;
    }
    if (haltHook) haltHook(ExitCode);
    std::fflush(stdout);
    if (withoutTeardown && !LeaksChecked && !DynamicLibraryOpenedAny()) {
        std::fflush(nullptr);
        _exit(ExitCode);
    }
    std::exit(ExitCode);
}

void EndWithoutTeardown() {
    withoutTeardown = true;
}

void KeepTeardownAtHalt() {
    withoutTeardown = false;
}

void SignalBreak() {
    breakPending = 1;
    WakeWaits();
}
bool BreakPending() {
    return breakPending != 0;
}
void SignalTerminate(int code) {
    terminateCode = code;
    WakeWaits();
}
int TerminatePending() {
    return terminateCode;
}

void CheckPendingStop() {
    if (terminateCode != 0) {
        int code = terminateCode;
        terminateCode = 0;
        Halt(code);
    }
    if (breakPending) {
        breakPending = 0;
        Halt(255);
    }
}
