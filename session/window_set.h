// The windows built once at start-up and shared by every command.
#pragma once
#include "ui/window.h"

extern Window DesktopWindow, AboutWindow, ErrorWindow, DirectoryWindow, InfoWindow, ModesWindow,
    PrintWindow, BookletWindow, PromptWindow, WaitWindow;

// Builds every member in its order; false when one could not be built.
bool BuildWindowSet();
