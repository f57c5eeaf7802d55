// Pictures in the kitty graphics protocol: the picture's colours as 24-bit
// RGB, deflated, in base64, in chunks of the size the protocol asks for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The escape sequences that put a width x height picture of colour numbers
// (0..15, row by row) at the cursor as image 1, placement 1 (replacing the
// one shown before), the cursor not moved and no answer asked for.
std::string EncodeKitty(const std::vector<std::uint8_t> &pixels, int width, int height);
// Takes every picture away.
extern const char KittyDeleteAll[];
