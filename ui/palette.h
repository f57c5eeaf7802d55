// The 16 colours of the EGA and VGA in their DOS order (blue, green and red
// bits, then bright), as red, green and blue: the text screen's colours on a
// terminal and the Page View's pixels are both these. The Page View's
// picture has a few more: the greys at the edges of black type on white
// paper, where a font's glyphs are drawn smooth.
#pragma once
#include <cstddef>
#include <cstdint>

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb DosPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// A colour as 0xRRGGBB.
constexpr std::uint32_t PackedRgb(const Rgb &c) {
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// Black type on white paper in TypeLevels steps, the ends included: colour
// numbers 16 to 29 are the 14 greys between, from nearly black to nearly
// white.
constexpr int TypeLevels = 16;
constexpr int FirstTypeGrey = 16;
constexpr int PictureColourCount = FirstTypeGrey + TypeLevels - 2;

// The colour number of type level l (0: paper, TypeLevels - 1: ink).
constexpr std::uint8_t TypeGrey(int level) {
    return level <= 0 ? std::uint8_t(15)
           : level >= TypeLevels - 1
               ? std::uint8_t(0)
               : static_cast<std::uint8_t>(FirstTypeGrey + TypeLevels - 2 - level);
}

struct PicturePaletteTable {
    Rgb colours[PictureColourCount];
    constexpr PicturePaletteTable() : colours{} {
        for (int i = 0; i < 16; ++i)
            colours[i] = DosPalette[i];
        for (int g = 0; g < TypeLevels - 2; ++g) {
            // Colour FirstTypeGrey + g is level TypeLevels - 2 - g of ink.
            const int level = TypeLevels - 2 - g;
            const auto v = static_cast<std::uint8_t>(255 - level * 255 / (TypeLevels - 1));
            colours[FirstTypeGrey + g] = Rgb{v, v, v};
        }
    }
};
constexpr PicturePaletteTable PicturePalette{};

// The colour of a picture's colour number; black for one beyond them.
constexpr const Rgb &PictureRgb(std::uint8_t c) {
    return PicturePalette.colours[c < PictureColourCount ? c : 0];
}
// How many palette entries a picture needs: the 16 unless it has greys.
int PictureColoursUsed(const std::uint8_t *pixels, std::size_t count);
