#include "ui/graphics/x_display_guard.h"

#include "base/dynamic_library.h"

namespace {
X11Library library;
DynamicLibrary x11{"libX11.so.6", "Xlib", 0, {}};
#define PFBK_X11_SYMBOL(name) DynamicSymbol{"X" #name, &library.name},
const DynamicSymbol symbols[] = {PFBK_X11_FUNCTIONS(PFBK_X11_SYMBOL)};
#undef PFBK_X11_SYMBOL
} // namespace

bool GuardXDisplay(XIoErrorHandler handler) {
    // Only the copy SDL loaded matters: it is not loaded a second time here.
    if (!DynamicLibraryFindLoaded(x11, symbols)) return false;
    library.SetIOErrorHandler(handler);
    return true;
}
