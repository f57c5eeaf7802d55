/*
 * Binds SDL2 at run time into one shared table of function pointers.
 */
#include "ui/graphics/sdl_library.h"

#include "base/dynamic_library.h"

namespace {
SdlLibrary library;
DynamicLibrary sdl{"libSDL2-2.0.so.0", "SDL", 0, {}};
// For CreateWindow this pairs the name "SDL_CreateWindow" with the address of
// library.CreateWindow.
#define PFBK_SDL_SYMBOL(name) DynamicSymbol{"SDL_" #name, &library.name},
const DynamicSymbol symbols[] = {PFBK_SDL_FUNCTIONS(PFBK_SDL_SYMBOL)};
#undef PFBK_SDL_SYMBOL
} // namespace

bool LoadSdlLibrary() {
    return DynamicLibraryLoad(sdl, symbols);
}

const std::string &SdlLibraryFailure() {
    return sdl.reason;
}

const SdlLibrary &Sdl() {
    return library;
}
