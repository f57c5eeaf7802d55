#include "ui/halt.h"

#include <cstdio>
#include <cstdlib>

ExitProcType ExitProc = nullptr;
int ExitCode = 0;

namespace {
void (*haltHook)(int) = nullptr;
bool halting = false;
} // namespace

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
    if (haltHook) haltHook(ExitCode);
    std::fflush(stdout);
    std::exit(ExitCode);
}
