// The graphics adapter found at start-up and the buffer that keeps the text
// screen while the Page View is on.
#pragma once
#include <cstddef>
#include <cstdint>

extern std::int16_t GraphicsDriver;                // EgaDriver when the Page View can run
extern std::int16_t GraphicsMode;                  // EgaHiMode: 640 x 350, 16 colours
constexpr std::size_t ScreenSaveBufferSize = 4096; // the 4000 bytes of the text screen
extern std::uint8_t *ScreenSaveBuffer;             // only with EgaDriver
