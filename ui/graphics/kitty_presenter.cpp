/*
 * Binds the shared terminal picture code to the kitty encoder: the functions in the presenter
 * record forward to it, all with the same picture state and the same Way.
 */
#include "ui/graphics/kitty_presenter.h"

#include "ui/graphics/kitty_encoder.h"
#include "ui/graphics/terminal_picture.h"

namespace {
TerminalPicture picture;
const TerminalPictureWay Way = {EncodeKitty, KittyDeleteAll, false};

bool Open() {
    return OpenTerminalPicture(picture, Way);
}
void Present() {
    PresentTerminalPicture(picture, Way);
}
bool PollKey(std::uint16_t &code, int timeoutMs) {
    return PollTerminalPictureKey(picture, Way, code, timeoutMs);
}
void Close() {
    CloseTerminalPicture(picture, Way);
}
} // namespace

const GraphicsPresenter KittyPresenter = {"kitty", Open, Present, PollKey, Close};
