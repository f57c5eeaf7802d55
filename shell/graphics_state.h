// The graphics adapter found at start-up and the buffer that keeps the text
// screen while the Page View is on.
#pragma once
#include <cstdint>

extern std::int16_t GraphicsDriver;    // 3 when the Page View can run
extern std::int16_t GraphicsMode;      // 1: 640 x 350, 16 colours
extern std::uint8_t *ScreenSaveBuffer; // 4096 bytes, only when GraphicsDriver is 3
