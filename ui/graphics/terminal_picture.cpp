/*
 * Draws the surface at the terminal's size and sends it as escape sequences made by the
 * presenter's encode. The calls go in order: open, then present and poll as often as needed, then
 * close; ordinary terminal output is suspended from open to close. The caller's TerminalPicture
 * carries the last size between calls, by which a resize is noticed.
 */
#include "ui/graphics/terminal_picture.h"

#include "ui/backend.h"
#include "ui/graphics/surface.h"
#include "ui/terminal/terminal_io.h"

namespace {
// When the terminal tells no size in pixels: the design's own.
constexpr int FallbackWidth = SurfaceWidth, FallbackHeight = SurfaceHeight;
} // namespace

PictureSize TerminalRoom() {
    int w = 0, h = 0, cols = 0, rows = 0;
    if (TerminalPixelSize(w, h, cols, rows)) return TerminalPictureRoom(w, h, cols, rows);
    return {FallbackWidth, FallbackHeight};
}

bool DrawTerminalPicture(TerminalPicture &picture) {
    const PictureSize size = TerminalRoom();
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
    if (!WriteToTerminal("\x1b[?25l\x1b[2J")) {
        // Undoes the takeover, so that after a failure the caller has ordinary output again.
        TerminalResumeOutput();
        return false;
    }
    const PictureSize room = TerminalRoom();
    SetSurfaceOutputSize(room.width, room.height);
    return true;
}

void GiveTerminalBack(const std::string &before) {
    // The picture goes; the text screen is drawn again in full.
    WriteToTerminal(before + "\x1b[2J\x1b[H");
    TerminalResumeOutput();
}

bool WriteToTerminal(const std::string &bytes) {
    return TerminalWriteRaw(bytes.data(), bytes.size());
}

bool OpenTerminalPicture(TerminalPicture &picture) {
    // A size of 0 x 0 makes the first present count as a size change and clear the screen.
    picture.size = {0, 0};
    return TakeTerminalForPictures();
}

void PresentTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way) {
    std::string out;
    // An unchanged size is drawn over in place; clearing is needed when a smaller picture would
    // leave the old one's rim.
    if (DrawTerminalPicture(picture)) out += "\x1b[2J";
    out += "\x1b[H";
    out += way.encode(picture.pixels, picture.size.width, picture.size.height);
    WriteToTerminal(out);
}

// Keys come from the terminal; in between, a changed window size draws the
// picture again to the new size.
bool PollTerminalPictureKey(TerminalPicture &picture, const TerminalPictureWay &way,
                            std::uint16_t &code, int timeoutMs) {
    // A key returns at once; the size is compared when none came within the wait.
    if (ActiveBackend && ActiveBackend->pollKey(code, timeoutMs)) return true;
    const PictureSize size = TerminalRoom();
    if (size.width != picture.size.width || size.height != picture.size.height)
        PresentTerminalPicture(picture, way);
    return false;
}

void CloseTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way) {
    GiveTerminalBack(way.beforeGivingBack);
    picture.pixels = {};
}
