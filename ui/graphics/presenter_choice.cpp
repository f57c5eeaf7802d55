/*
 * Turns a requested way and the facts about the place into one way that can be shown. The caller
 * has LookAroundForDisplay fill the environment part, adds the terminal's kitty and sixel answers
 * itself, then passes the place to ChoosePreviewWay. Forced and automatic choices both go through
 * the Ways table.
 */
#include "ui/graphics/presenter_choice.h"

#include <cstdlib>
#include <cstring>

#include "ui/graphics/kitty_presenter.h"
#include "ui/graphics/sdl_presenter.h"
#include "ui/graphics/sixel_presenter.h"

namespace {
bool Set(const char *name) {
    const char *v = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return v && *v;
}

bool KittyWorks(const PreviewPlace &place, bool) {
    return place.kitty;
}
bool SixelWorks(const PreviewPlace &place, bool) {
    return place.sixel;
}
// Asked for, a window is tried wherever a display is named, and SDL tells
// why not; in turn, only where the display is one the user looks at.
bool WindowWorks(const PreviewPlace &place, bool asked) {
    if (asked) return true;
    // Over SSH, outside tmux and screen, DISPLAY=localhost:10.0 passes, while DISPLAY=:0 fails
    // because it names the remote machine's own screen.
    const bool looked = !place.multiplexed && (!place.remote || place.displayForwarded);
    return place.display && looked;
}

const PreviewWayRec Ways[] = {
    {PreviewWay::Auto, "auto", nullptr, nullptr, ""},
    {PreviewWay::Kitty, "kitty", &KittyPresenter, KittyWorks,
     "Терминал не показывает графику kitty"},
    {PreviewWay::Sixel, "sixel", &SixelPresenter, SixelWorks,
     "Терминал не показывает графику sixel"},
    {PreviewWay::Window, "window", &SdlPresenter, WindowWorks, ""},
    {PreviewWay::Text, "text", nullptr, nullptr, ""},
};
} // namespace

std::span<const PreviewWayRec> PreviewWays() {
    return Ways;
}

const PreviewWayRec &PreviewWayOf(PreviewWay way) {
    for (const PreviewWayRec &w : Ways)
        if (w.way == way) return w;
    return Ways[0];
}

bool DisplayHasHost(const char *display) {
    if (!display) return false;
    const char *colon = std::strrchr(display, ':');
    // The host is what stands before the last colon, so ":0" has none.
    if (!colon || colon == display) return false;
    return std::strncmp(display, "unix:", 5) != 0;
}

void LookAroundForDisplay(PreviewPlace &place) {
    place.display = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    place.multiplexed = Set("TMUX") || Set("STY");
    place.remote = Set("SSH_CONNECTION") || Set("SSH_TTY") || Set("SSH_CLIENT");
    place.displayForwarded = DisplayHasHost(std::getenv("DISPLAY"));
}

PreviewWay ChoosePreviewWay(PreviewWay requested, const PreviewPlace &place) {
    if (requested != PreviewWay::Auto) {
        const PreviewWayRec &w = PreviewWayOf(requested);
        // A forced Text has no worksHere and so gives Text as well.
        return w.worksHere && w.worksHere(place, true) ? requested : PreviewWay::Text;
    }
    // Auto and Text are skipped here, having no worksHere.
    for (const PreviewWayRec &w : Ways)
        if (w.worksHere && w.worksHere(place, false)) return w.way;
    return PreviewWay::Text;
}
