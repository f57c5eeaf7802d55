#include "ui/terminal/terminal_io.h"

#include <cstdint>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/halt.h"
#include "ui/terminal/device_attributes.h"
#include "ui/terminal/key_source.h"
#include "ui/terminal/presenter.h"
#include "ui/terminal/terminal_state.h"
#include "ui/terminal/tty_guard.h"
#include "ui/terminal/tty_input.h"

namespace {
bool suspended = false;
} // namespace

int TerminalFd() {
    return TerminalScreenUp() ? STDOUT_FILENO : -1;
}

bool TerminalSuspendOutput() {
    if (!TerminalScreenUp()) return false;
    PresenterSuspend();
    suspended = true;
    return true;
}

bool TerminalWriteRaw(const void *data, std::size_t n) {
    if (!suspended || !TerminalScreenUp()) return false;
    return TtyWriteAll(STDOUT_FILENO, data, n);
}

void TerminalResumeOutput() {
    if (!suspended) return;
    suspended = false;
    PresenterResume();
}

bool TerminalHasSixel(int timeoutMs) {
    if (!TerminalScreenUp()) return false;
    if (!TtyWriteAll(STDOUT_FILENO, "\x1b[c", 3)) return false;
    const std::uint64_t until =
        TtyNowMs() + static_cast<std::uint64_t>(timeoutMs > 0 ? timeoutMs : 0);
    std::string buf;
    DeviceAttributesReply reply{0, 0, false};
    bool answered = false;
    for (;;) {
        const std::uint64_t now = TtyNowMs();
        if (now >= until) break;
        const TtyWait w = TtyWaitInput(STDIN_FILENO, static_cast<int>(until - now));
        if (w == TtyWait::Input) {
            std::uint8_t chunk[256];
            const long n = TtyReadAvailable(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0) break;
            buf.append(reinterpret_cast<const char *>(chunk), static_cast<std::size_t>(n));
            if (FindDeviceAttributesReply(buf, reply)) {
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
    if (answered) buf.erase(reply.at, reply.length);
    // Keys typed meanwhile go to the keyboard; a late answer is swallowed
    // there as an unknown sequence.
    if (!buf.empty()) KeySourceFeed(reinterpret_cast<const std::uint8_t *>(buf.data()), buf.size());
    return answered && reply.sixel;
}

bool TerminalPixelSize(int &widthPx, int &heightPx, int &cols, int &rows) {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
    widthPx = ws.ws_xpixel;
    heightPx = ws.ws_ypixel;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return ws.ws_xpixel > 0 && ws.ws_ypixel > 0;
}
