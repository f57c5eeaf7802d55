/*
 * Holds the program-wide graphics state; the buffer starts out null.
 */
#include "session/graphics_state.h"

std::int16_t GraphicsDriver = 0;
std::int16_t GraphicsMode = 0;
std::uint8_t *ScreenSaveBuffer = nullptr;
