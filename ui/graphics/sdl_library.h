// libSDL2, opened only when the Page View looks for a desktop: a program that
// prints from a script or runs on a text console never loads the dozens of
// libraries a window system brings along.
#pragma once
#include <SDL.h>
#include <string>

#define PFBK_SDL_FUNCTIONS(X)                                                                      \
    X(CreateRenderer)                                                                              \
    X(CreateTexture)                                                                               \
    X(CreateWindow)                                                                                \
    X(DestroyRenderer)                                                                             \
    X(DestroyTexture)                                                                              \
    X(DestroyWindow)                                                                               \
    X(FlushEvents)                                                                                 \
    X(GetCurrentVideoDriver)                                                                       \
    X(GetDesktopDisplayMode)                                                                       \
    X(GetError)                                                                                    \
    X(GetRendererOutputSize)                                                                       \
    X(InitSubSystem)                                                                               \
    X(PollEvent)                                                                                   \
    X(PumpEvents)                                                                                  \
    X(QuitSubSystem)                                                                               \
    X(RaiseWindow)                                                                                 \
    X(RenderClear)                                                                                 \
    X(RenderCopy)                                                                                  \
    X(RenderPresent)                                                                               \
    X(RenderSetLogicalSize)                                                                        \
    X(SetHint)                                                                                     \
    X(SetRenderDrawColor)                                                                          \
    X(SetWindowMinimumSize)                                                                        \
    X(UpdateTexture)                                                                               \
    X(WaitEventTimeout)

struct SdlLibrary {
#define PFBK_SDL_POINTER(name) decltype(&::SDL_##name) name;
    PFBK_SDL_FUNCTIONS(PFBK_SDL_POINTER)
#undef PFBK_SDL_POINTER
};

// Opens the library once; false when it or one of its functions is missing.
bool LoadSdlLibrary();
// Why it could not be opened, in the program's words; empty before.
const std::string &SdlLibraryFailure();
// The functions; valid after LoadSdlLibrary gave true.
const SdlLibrary &Sdl();
