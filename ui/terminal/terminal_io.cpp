/*
 * Lets other code put its own bytes on the terminal and learn what pictures and sizes it offers.
 * Raw writes pass only between TerminalSuspendOutput and TerminalResumeOutput, a bracket kept by
 * the suspended flag. Questions go through AskTerminal with a callback that cuts the answers out
 * of the input, and known keeps what the graphics question learned for TerminalPixelSize to fall
 * back on.
 */
#include "ui/terminal/terminal_io.h"

#include <cstdint>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/write_all.h"
#include "ui/terminal/device_attributes.h"
#include "ui/terminal/graphics_replies.h"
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
    return WriteAll(STDOUT_FILENO, data, n);
}

void TerminalResumeOutput() {
    // A resume without a suspend does nothing, so it costs no repaint.
    if (!suspended) return;
    suspended = false;
    PresenterResume();
}

namespace {
TerminalGraphics known = {false, false, false, 0, 0, 0, 0};
} // namespace

bool TerminalHasSixel(int timeoutMs) {
    if (!TerminalScreenUp()) return false;
    DeviceAttributesReply reply{0, 0, false};
    const bool answered = AskTerminal("\x1b[c", timeoutMs, [&](std::string &buf) {
        if (!FindDeviceAttributesReply(buf, reply)) return false;
        // Only the answer is cut out; AskTerminal feeds the rest to the keyboard, so x and y typed
        // around it arrive as xy.
        buf.erase(reply.at, reply.length);
        return true;
    });
    return answered && reply.sixel;
}

bool AskTerminalGraphics(int timeoutMs, bool multiplexed, TerminalGraphics &g) {
    TerminalGraphics got = {false, false, false, 0, 0, 0, 0};
    if (TerminalScreenUp())
        AskTerminal(multiplexed ? MultiplexedGraphicsQuestion : TerminalGraphicsQuestion, timeoutMs,
                    [&](std::string &buf) { return TakeGraphicsReplies(buf, got); });
    // What an earlier answer told stays known when this one did not come.
    if (got.answered || !known.answered) known = got;
    g = known;
    return got.answered;
}

bool TerminalPixelSize(int &widthPx, int &heightPx, int &cols, int &rows) {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
    // Set even when the pixel size stays unknown and the result is false.
    cols = ws.ws_col;
    rows = ws.ws_row;
    // Where the kernel was not told (some terminals, some links) or was
    // told nonsense, what the terminal said of its cells or its text area.
    const PixelSizeClaims claims = {
        ws.ws_xpixel,    ws.ws_ypixel,    cols, rows, known.cellWidth, known.cellHeight,
        known.areaWidth, known.areaHeight};
    return PlausiblePixelSize(claims, widthPx, heightPx);
}

bool AskSixelLimit(int timeoutMs, int &width, int &height) {
    // xterm's limit is its resource, fixed for the run: asked once.
    static bool asked = false;
    static SixelLimitReply limit = {false, 0, 0};
    if (!asked && TerminalScreenUp()) {
        // Marked before asking, so an unanswered question costs its wait once. A call while the
        // screen is down does not use up the one try.
        asked = true;
        AskTerminal(SixelLimitQuestion, timeoutMs,
                    [&](std::string &buf) { return TakeSixelLimitReply(buf, limit); });
    }
    width = limit.width;
    height = limit.height;
    return width > 0 && height > 0;
}
