// The ways the Page View can be shown, in one list: what --preview= calls
// each, the presenter that shows it and whether it works where the program
// runs. The presenter is the one asked for (--preview=), or the first that
// works here, found by asking the terminal and looking at where it runs,
// never at the terminal's name.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "ui/graphics/presenter_record.h"

enum class PreviewWay : std::uint8_t { Auto, Kitty, Sixel, Window, Text };

// Where the program runs, as far as showing pictures goes.
struct PreviewPlace {
    bool kitty, sixel;     // the terminal's answers
    bool display;          // DISPLAY or WAYLAND_DISPLAY is set
    bool multiplexed;      // inside tmux or screen: its display may be nobody's
    bool remote;           // over SSH
    bool displayForwarded; // DISPLAY names a host (an X display sent along with SSH)
};

struct PreviewWayRec {
    PreviewWay way;
    const char *word;                   // what --preview= takes
    const GraphicsPresenter *presenter; // nullptr: the text view (or the choice itself)
    // Whether it works here; asked: forced by --preview= rather than tried
    // in turn. nullptr for the choice and for the text view.
    bool (*worksHere)(const PreviewPlace &place, bool asked);
    const char *whyNot; // UTF-8: why a forced way falls back to the text view ("" for none)
};

// In the order --preview= lists them; Auto tries the others in this order.
std::span<const PreviewWayRec> PreviewWays();
const PreviewWayRec &PreviewWayOf(PreviewWay way);

// Fills the place's environment part from the variables of the process.
void LookAroundForDisplay(PreviewPlace &place);
// True when an X display name has a host part ("localhost:10.0"), as SSH's
// forwarded displays have; ":0" and "unix:0" are this machine's own screens.
bool DisplayHasHost(const char *display);

// The way for a request: a forced one as asked (Text when it cannot work),
// else the first in the list that works here, else the text view.
PreviewWay ChoosePreviewWay(PreviewWay requested, const PreviewPlace &place);
