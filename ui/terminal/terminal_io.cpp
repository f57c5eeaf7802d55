#include "ui/terminal/terminal_io.h"

#include <cstdint>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/terminal/device_attributes.h"
#include "ui/terminal/key_source.h"
#include "ui/terminal/presenter.h"
#include "ui/terminal/terminal_query.h"
#include "ui/terminal/terminal_state.h"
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
    std::string bytes;
    DeviceAttributesReply reply{0, 0, false};
    const bool answered = AskTerminal("", timeoutMs, bytes, reply);
    // Keys typed meanwhile go to the keyboard; a late answer is swallowed
    // there as an unknown sequence.
    if (!bytes.empty())
        KeySourceFeed(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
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
