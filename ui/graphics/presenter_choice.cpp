/*
 * Decides how the surface is shown from a request and a filled-in PreviewPlace, without asking the
 * terminal itself. LookAroundForDisplay writes only the fields that come from the environment and
 * leaves kitty and sixel untouched, so the terminal's answers have to be put in separately before
 * ChoosePresenterKind reads the place.
 */
#include "ui/graphics/presenter_choice.h"

#include <cstdlib>
#include <cstring>

namespace {
bool Set(const char *name) {
    // A variable that is set but empty counts as unset.
    const char *v = std::getenv(name);
    return v && *v;
}
} // namespace

bool DisplayHasHost(const char *display) {
    if (!display) return false;
    const char *colon = std::strrchr(display, ':');
    if (!colon || colon == display) return false;
    return std::strncmp(display, "unix:", 5) != 0;
}

void LookAroundForDisplay(PreviewPlace &place) {
    place.display = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    place.multiplexed = Set("TMUX") || Set("STY");
    place.remote = Set("SSH_CONNECTION") || Set("SSH_TTY") || Set("SSH_CLIENT");
    place.displayForwarded = DisplayHasHost(std::getenv("DISPLAY"));
}

PresenterKind ChoosePresenterKind(PreviewChoice requested, const PreviewPlace &place) {
    switch (requested) {
    case PreviewChoice::Text:
        return PresenterKind::Text;
    case PreviewChoice::Kitty:
        return place.kitty ? PresenterKind::Kitty : PresenterKind::Text;
    case PreviewChoice::Sixel:
        return place.sixel ? PresenterKind::Sixel : PresenterKind::Text;
    case PreviewChoice::Window:
        // Asked for: tried wherever a display is named; SDL tells why not.
        return PresenterKind::Window;
    case PreviewChoice::Auto:
        break;
    }
    if (place.kitty) return PresenterKind::Kitty;
    if (place.sixel) return PresenterKind::Sixel;
    // WAYLAND_DISPLAY alone is not enough over SSH, as displayForwarded comes from DISPLAY; inside
    // tmux or screen Auto never picks a window.
    const bool looked = !place.multiplexed && (!place.remote || place.displayForwarded);
    if (place.display && looked) return PresenterKind::Window;
    return PresenterKind::Text;
}
