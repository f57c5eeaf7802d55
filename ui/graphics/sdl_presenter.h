// The surface in a window on the desktop, through SDL2.
#pragma once
#include <cstdint>

#include "ui/graphics/presenter_record.h"

extern const GraphicsPresenter SdlPresenter;

// SDL key symbols and modifiers as 16-bit BIOS key codes (0: no key of ours).
std::uint16_t SdlKeyToBios(int sym, int mod);
