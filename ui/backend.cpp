/*
 * Passes screen, sound and delay requests to the installed back-end and sends Video only when its
 * generation differs from the one last shown. Long work goes through PresentIfDue, which adds the
 * time limit and then uses PresentNow; once EndScreen has run, neither presents until UseBackend
 * is called again.
 */
#include "ui/backend.h"

#include "base/halt.h"
#include "ui/screen.h"

const Backend *ActiveBackend = nullptr;

namespace {
std::uint32_t presentedGeneration = 0;
std::uint64_t lastPresentMs = 0;
bool screenEnded = false;
constexpr std::uint64_t PresentIntervalMs = 20;
} // namespace

void UseBackend(const Backend *b) {
    ActiveBackend = b;
    // Made to differ, so the next PresentNow shows Video even if it hasn't changed.
    presentedGeneration = Video.generation - 1;
    screenEnded = false;
}

void PresentNow() {
    if (!ActiveBackend || screenEnded) return;
    if (presentedGeneration == Video.generation) return;
    ActiveBackend->present();
    presentedGeneration = Video.generation;
    lastPresentMs = ActiveBackend->nowMs();
}

void PresentIfDue() {
    CheckPendingStop();
    if (!ActiveBackend || screenEnded) return;
    if (presentedGeneration == Video.generation) return;
    if (ActiveBackend->nowMs() - lastPresentMs < PresentIntervalMs) return;
    PresentNow();
}

void Beep() {
    if (ActiveBackend) ActiveBackend->beep();
}

void DelayMs(int ms) {
    if (ActiveBackend && ms > 0) ActiveBackend->delayMs(ms);
}

void EndScreen() {
    if (screenEnded) return;
    // Must precede the flag, which turns PresentNow into a no-op.
    PresentNow();
    screenEnded = true;
    if (ActiveBackend && ActiveBackend->endScreen) ActiveBackend->endScreen();
}

bool ScreenEnded() {
    return screenEnded;
}
