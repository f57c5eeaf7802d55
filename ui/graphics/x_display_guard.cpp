#include "ui/graphics/x_display_guard.h"

#include <dlfcn.h>

namespace {
X11Library library;
} // namespace

bool GuardXDisplay(XIoErrorHandler handler) {
    // Only the copy SDL loaded matters: it is not loaded a second time here.
    void *handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) return false;
#define PFBK_X11_RESOLVE(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "X" #name));             \
    if (!library.name) return false;
    PFBK_X11_FUNCTIONS(PFBK_X11_RESOLVE)
#undef PFBK_X11_RESOLVE
    library.SetIOErrorHandler(handler);
    return true;
}
