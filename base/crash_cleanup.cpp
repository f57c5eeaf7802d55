#include "base/crash_cleanup.h"

namespace {

// Read by the crash handler as they are, so kept in plain memory.
void (*volatile crashCleanups[4])() = {};

} // namespace

void AddCrashCleanup(void (*fn)()) {
    for (auto &slot : crashCleanups) {
        if (slot == fn) return;
        if (!slot) {
            slot = fn;
            return;
        }
    }
}

void RunCrashCleanups() {
    for (auto &slot : crashCleanups)
        if (void (*fn)() = slot) fn();
}
