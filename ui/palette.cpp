/*
 * Sizes a picture's palette: one pixel above 15 needs it whole.
 */
#include "ui/palette.h"

int PictureColoursUsed(const std::uint8_t *pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i] >= 16) return PictureColourCount;
    return 16;
}
