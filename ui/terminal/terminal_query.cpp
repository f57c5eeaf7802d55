#include "ui/terminal/terminal_query.h"

#include <cstdint>
#include <unistd.h>

#include "base/halt.h"
#include "base/monotonic_clock.h"
#include "base/write_all.h"
#include "ui/terminal/device_attributes.h"
#include "ui/terminal/key_source.h"
#include "ui/terminal/tty_guard.h"
#include "ui/terminal/tty_input.h"

namespace {
bool silent = false;
std::string carried; // the start of a late answer cut off by the last read
} // namespace

void NoteTerminalInput(const std::uint8_t *bytes, std::size_t n) {
    if (!silent) return;
    silent = !DeviceAttributesReplyEnds(carried, reinterpret_cast<const char *>(bytes), n);
}

bool AskTerminal(const std::string &question, int timeoutMs,
                 const std::function<bool(std::string &)> &take) {
    if (silent) return false;
    if (!WriteAll(STDOUT_FILENO, question.data(), question.size())) return false;
    const long long until = MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    std::string buf;
    bool answered = false;
    for (;;) {
        const long long now = MonotonicMs();
        if (now >= until) break;
        const TtyWait w = TtyWaitInput(STDIN_FILENO, static_cast<int>(until - now));
        if (w == TtyWait::Input) {
            std::uint8_t chunk[256];
            const long n = TtyReadAvailable(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0) break;
            buf.append(reinterpret_cast<const char *>(chunk), static_cast<std::size_t>(n));
            if (take(buf)) {
                answered = true;
                break;
            }
        } else if (w == TtyWait::Woken) {
            // A break or an end request is for the key wait to act on; a
            // resize is taken at the next screen update.
            if (BreakPending() || TerminatePending() != 0) break;
            TtyGuardDrainWake();
        } else if (w == TtyWait::HangUp) {
            break;
        }
    }
    // Only the clock makes a terminal silent: a break or a hang-up says nothing of it.
    if (!answered && MonotonicMs() >= until) {
        silent = true;
        carried.clear();
    }
    if (!buf.empty()) KeySourceFeed(reinterpret_cast<const std::uint8_t *>(buf.data()), buf.size());
    return answered;
}
