// Pictures in the kitty graphics protocol: a picture of colour numbers sent
// as an indexed PNG (its palette, 4 bits a pixel for up to 16 colours, else
// 8), in base64, in chunks of the size the protocol asks for, inside the
// escape sequences themselves (so it works over ssh).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/palette.h"

// The escape sequences that put a width x height picture of colour numbers
// (indices into palette, row by row) at the cursor as image 1, placement 1
// (replacing the one shown before), the cursor not moved and no answer asked
// for. colours is 1 to 256; a pixel past the palette shows colour 0. Without
// zlib the picture goes unpacked as 24-bit RGB.
std::string EncodeKittyIndexed(const std::vector<std::uint8_t> &pixels, int width, int height,
                               const Rgb *palette, int colours);
// The same for a picture of the picture palette's colour numbers (the 16 EGA
// colours and the greys of anti-aliased type): 4 bits a pixel while it has
// no greys.
std::string EncodeKitty(const std::vector<std::uint8_t> &pixels, int width, int height);
// Takes every picture away.
extern const char KittyDeleteAll[];
