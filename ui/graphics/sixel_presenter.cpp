#include "ui/graphics/sixel_presenter.h"

namespace {
bool Open() {
    return false;
}
void Present() {}
void Close() {}
} // namespace

const GraphicsPresenter SixelPresenter = {"sixel", Open, Present, nullptr, Close};

bool SixelPresenterUsable(int) {
    return false;
}
