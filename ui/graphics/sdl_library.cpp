#include "ui/graphics/sdl_library.h"

#include <dlfcn.h>

namespace {
SdlLibrary library;
int state = 0; // 0 not tried, 1 loaded, -1 not to be had
} // namespace

bool LoadSdlLibrary() {
    if (state != 0) return state > 0;
    state = -1;
    void *handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
#define PFBK_SDL_RESOLVE(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "SDL_" #name));          \
    if (!library.name) return false;
    PFBK_SDL_FUNCTIONS(PFBK_SDL_RESOLVE)
#undef PFBK_SDL_RESOLVE
    state = 1;
    return true;
}

const SdlLibrary &Sdl() {
    return library;
}
