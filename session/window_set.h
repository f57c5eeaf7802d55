// The windows built once at start-up and shared by every command.
#pragma once
#include <cstdint>

#include "ui/window.h"

extern Window DesktopWindow, AboutWindow, ErrorWindow, NoteWindow, DirectoryWindow, InfoWindow,
    ModesWindow, PrintWindow, BookletWindow, PromptWindow, WaitWindow, ChooserWindow;

// The desktop's colour, also around the 80 x 25 on a larger terminal.
constexpr std::uint8_t DesktopAttr = 0x1F;

// Builds every member in its order; false when one could not be built.
// seen: whether anybody sees the windows. Where nobody does (a print
// without the screen) they open and close at once, without their explode's
// steps.
bool BuildWindowSet(bool seen = true);
