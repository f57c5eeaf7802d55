#include "ui/graphics/sixel_presenter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/sixel_encoder.h"
#include "ui/terminal/terminal_io.h"

namespace {
// xterm draws no sixel image larger than this by default.
constexpr int MaxSixelSide = 1000;
// When the terminal does not tell its size in pixels.
constexpr int FallbackWidth = 640, FallbackHeight = 480;

std::vector<std::uint8_t> scaled;
PictureSize shown{0, 0};

bool Write(const std::string &s) {
    return TerminalWriteRaw(s.data(), s.size());
}

// The room for the picture: the terminal's text area less one text row, so
// that drawing down to the bottom never scrolls the screen.
PictureSize Room() {
    int w = 0, h = 0, cols = 0, rows = 0;
    if (TerminalPixelSize(w, h, cols, rows)) {
        const PictureSize room = TerminalPictureRoom(w, h, cols, rows);
        w = room.width;
        h = room.height;
    } else {
        w = FallbackWidth;
        h = FallbackHeight;
    }
    return FitPicture(std::min(w, MaxSixelSide), std::min(h, MaxSixelSide));
}

bool Open() {
    if (!TerminalSuspendOutput()) return false;
    // Cursor off, screen cleared.
    if (!Write("\x1b[?25l\x1b[2J")) {
        TerminalResumeOutput();
        return false;
    }
    shown = {0, 0};
    return true;
}

void Present() {
    const PictureSize size = Room();
    std::string out;
    if (size.width != shown.width || size.height != shown.height) out += "\x1b[2J";
    shown = size;
    ScaleSurface(size, scaled);
    out += "\x1b[H";
    out += EncodeSixel(scaled, size.width, size.height);
    Write(out);
}

// Keys come from the terminal; in between, a changed window size draws
// the picture again to the new size.
bool PollKey(std::uint16_t &code, int timeoutMs) {
    if (ActiveBackend && ActiveBackend->pollKey(code, timeoutMs)) return true;
    const PictureSize size = Room();
    if (size.width != shown.width || size.height != shown.height) Present();
    return false;
}

void Close() {
    // The picture goes; the text screen is drawn again in full.
    Write("\x1b[2J\x1b[H");
    TerminalResumeOutput();
}
} // namespace

const GraphicsPresenter SixelPresenter = {"sixel", Open, Present, PollKey, Close};

bool SixelPresenterUsable(int timeoutMs) {
    return TerminalHasSixel(timeoutMs);
}
