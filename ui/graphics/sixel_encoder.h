// Sixel graphics of a picture of the EGA colours (and the type's greys), encoded by hand: one
// colour register a colour, run-length coded bands of six rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The device control string that draws a width x height picture of colour
// numbers (ui/palette.h, row by row) at the cursor, with square pixels.
std::string EncodeSixel(const std::vector<std::uint8_t> &pixels, int width, int height);
