#include "ui/graphics/sixel_presenter.h"

#include "ui/backend.h"
#include "ui/graphics/sixel_encoder.h"
#include "ui/graphics/terminal_picture.h"

namespace {
TerminalPicture picture;

bool Open() {
    picture.size = {0, 0};
    return TakeTerminalForPictures();
}

void Present() {
    std::string out;
    if (DrawTerminalPicture(picture)) out += "\x1b[2J";
    out += "\x1b[H";
    out += EncodeSixel(picture.pixels, picture.size.width, picture.size.height);
    WriteToTerminal(out);
}

// Keys come from the terminal; in between, a changed window size draws
// the picture again to the new size.
bool PollKey(std::uint16_t &code, int timeoutMs) {
    if (ActiveBackend && ActiveBackend->pollKey(code, timeoutMs)) return true;
    const PictureSize size = TerminalRoom();
    if (size.width != picture.size.width || size.height != picture.size.height) Present();
    return false;
}

void Close() {
    GiveTerminalBack("");
    picture.pixels = {};
}
} // namespace

const GraphicsPresenter SixelPresenter = {"sixel", Open, Present, PollKey, Close};
