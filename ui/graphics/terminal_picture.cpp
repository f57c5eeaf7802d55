#include "ui/graphics/terminal_picture.h"

#include <algorithm>
#include <new>

#include "ui/backend.h"
#include "ui/graphics/surface.h"
#include "ui/terminal/graphics_replies.h"
#include "ui/terminal/terminal_io.h"

namespace {
// When the terminal tells no size in pixels: the design's own.
constexpr int FallbackWidth = SurfaceWidth, FallbackHeight = SurfaceHeight;
// How long a terminal that answers may take to tell its sixel limit.
constexpr int LimitAnswerMs = 1000;
// Attributes off before the screen is cleared: a terminal clears in the
// colour last set, which is the menu's while the text screen was up.
const char ClearScreen[] = "\x1b[0m\x1b[2J";

PictureSize Within(PictureSize size, PictureSize limit) {
    return {std::min(size.width, limit.width), std::min(size.height, limit.height)};
}

PictureSize RoomFor(const TerminalPicture &picture) {
    return Within(TerminalRoom(), picture.limit);
}
} // namespace

PictureSize TerminalRoom() {
    int w = 0, h = 0, cols = 0, rows = 0;
    if (TerminalPixelSize(w, h, cols, rows))
        return Within(TerminalPictureRoom(w, h, cols, rows), {MaxPictureSide, MaxPictureSide});
    return {FallbackWidth, FallbackHeight};
}

bool DrawTerminalPicture(TerminalPicture &picture) {
    const PictureSize size = RoomFor(picture);
    const bool changed = size.width != picture.size.width || size.height != picture.size.height;
    picture.size = size;
    SetSurfaceOutputSize(size.width, size.height);
    picture.pixels.resize(static_cast<std::size_t>(size.width) * size.height);
    RenderSurface(picture.pixels.data(), size.width, size.height);
    return changed;
}

bool TakeTerminalForPictures() {
    if (!TerminalSuspendOutput()) return false;
    // Cursor off, screen cleared.
    if (!WriteToTerminal(std::string("\x1b[?25l") + ClearScreen)) {
        TerminalResumeOutput();
        return false;
    }
    const PictureSize room = TerminalRoom();
    SetSurfaceOutputSize(room.width, room.height);
    return true;
}

void GiveTerminalBack(const std::string &before) {
    // The picture goes; the text screen is drawn again in full.
    WriteToTerminal(before + ClearScreen + "\x1b[H");
    TerminalResumeOutput();
}

bool WriteToTerminal(const std::string &bytes) {
    return TerminalWriteRaw(bytes.data(), bytes.size());
}

bool OpenTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way) {
    picture.size = {0, 0};
    picture.limit = {MaxPictureSide, MaxPictureSide};
    if (!TakeTerminalForPictures()) return false;
    // A terminal drops a sixel picture larger than it takes (xterm: its
    // maxGraphicSize, 1000 x 1000 unless set): the picture is fitted in it.
    int w = 0, h = 0;
    if (way.askSixelLimit && AskSixelLimit(LimitAnswerMs, w, h)) {
        picture.limit = Within(picture.limit, {w, h});
        const PictureSize room = RoomFor(picture);
        SetSurfaceOutputSize(room.width, room.height);
    }
    return true;
}

void PresentTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way) {
    std::string out;
    // Short of memory for a picture this large, a smaller one; none at all
    // when not even the design's size can be had.
    for (;;) {
        try {
            out = DrawTerminalPicture(picture) ? ClearScreen : "";
            out += "\x1b[H";
            out += way.encode(picture.pixels, picture.size.width, picture.size.height);
            break;
        } catch (const std::bad_alloc &) {
            out = std::string();
            picture.pixels = {};
            if (picture.size.width <= FallbackWidth && picture.size.height <= FallbackHeight)
                return;
            picture.limit = {std::max(picture.size.width / 2, 1),
                             std::max(picture.size.height / 2, 1)};
        }
    }
    WriteToTerminal(out);
}

// Keys come from the terminal; in between, a changed window size draws the
// picture again to the new size.
bool PollTerminalPictureKey(TerminalPicture &picture, const TerminalPictureWay &way,
                            std::uint16_t &code, int timeoutMs) {
    if (ActiveBackend && ActiveBackend->pollKey(code, timeoutMs)) return true;
    const PictureSize size = RoomFor(picture);
    if (size.width != picture.size.width || size.height != picture.size.height)
        PresentTerminalPicture(picture, way);
    return false;
}

void CloseTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way) {
    GiveTerminalBack(way.beforeGivingBack);
    picture.pixels = {};
}
