#include "ui/terminal/terminal_query.h"

#include <cstdint>
#include <unistd.h>

#include "ui/halt.h"
#include "ui/terminal/tty_guard.h"
#include "ui/terminal/tty_input.h"

bool AskTerminal(const std::string &question, int timeoutMs, std::string &bytes,
                 DeviceAttributesReply &attributes) {
    bytes.clear();
    const std::string asked = question + "\x1b[c";
    if (!TtyWriteAll(STDOUT_FILENO, asked.data(), asked.size())) return false;
    const std::uint64_t until =
        TtyNowMs() + static_cast<std::uint64_t>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const std::uint64_t now = TtyNowMs();
        if (now >= until) return false;
        const TtyWait w = TtyWaitInput(STDIN_FILENO, static_cast<int>(until - now));
        if (w == TtyWait::Input) {
            std::uint8_t chunk[256];
            const long n = TtyReadAvailable(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0) return false;
            bytes.append(reinterpret_cast<const char *>(chunk), static_cast<std::size_t>(n));
            if (FindDeviceAttributesReply(bytes, attributes)) {
                bytes.erase(attributes.at, attributes.length);
                return true;
            }
        } else if (w == TtyWait::Woken) {
            // A break or an end request is for the key wait to act on; a
            // resize is taken at the next screen update.
            if (BreakPending() || TerminatePending() != 0) return false;
            TtyGuardDrainWake();
        } else if (w == TtyWait::HangUp) {
            return false;
        }
    }
}
