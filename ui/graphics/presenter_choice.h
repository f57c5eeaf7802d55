// Which presenter shows the Page View: the one asked for (--preview=), or
// the first that works where the program runs, found by asking the terminal
// and looking at where it runs, never at the terminal's name.
#pragma once
#include <cstdint>

#include "ui/graphics/preview_choice.h"

enum class PresenterKind : std::uint8_t { Text, Kitty, Sixel, Window };

// Where the program runs, as far as showing pictures goes.
struct PreviewPlace {
    bool kitty, sixel;     // the terminal's answers
    bool display;          // DISPLAY or WAYLAND_DISPLAY is set
    bool multiplexed;      // inside tmux or screen: its display may be nobody's
    bool remote;           // over SSH
    bool displayForwarded; // DISPLAY names a host (an X display sent along with SSH)
};

// Fills the place's environment part from the variables of the process.
void LookAroundForDisplay(PreviewPlace &place);
// True when an X display name has a host part ("localhost:10.0"), as SSH's
// forwarded displays have; ":0" and "unix:0" are this machine's own screens.
bool DisplayHasHost(const char *display);

// The presenter for a request: a forced one as asked (Text when it cannot
// work), else kitty graphics, sixel, a window where a display the user looks
// at is reachable, else the text view.
PresenterKind ChoosePresenterKind(PreviewChoice requested, const PreviewPlace &place);
