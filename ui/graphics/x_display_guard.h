// An X server that goes away under the window: Xlib would end the process
// on the spot (no message, the page store left behind). The window's
// presenter hands Xlib a handler of its own instead, through libX11 as SDL
// has already loaded it.
#pragma once

#define PFBK_X11_FUNCTIONS(X) X(SetIOErrorHandler)

using XIoErrorHandler = int (*)(void *display);

struct X11Library {
#define PFBK_X11_POINTER(name) XIoErrorHandler (*name)(XIoErrorHandler);
    PFBK_X11_FUNCTIONS(PFBK_X11_POINTER)
#undef PFBK_X11_POINTER
};

// Installs handler for a lost connection, when libX11 is loaded (SDL's X11
// driver is up). False when it is not: Wayland, or no X.
bool GuardXDisplay(XIoErrorHandler handler);
