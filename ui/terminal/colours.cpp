#include "ui/terminal/colours.h"

#include "ui/palette.h"

namespace {

// DOS orders blue, green, red in its bits; ANSI orders red, green, blue.
constexpr int DosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int CubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

long Distance(std::uint32_t a, std::uint32_t b) {
    const long dr = long((a >> 16) & 0xFF) - long((b >> 16) & 0xFF);
    const long dg = long((a >> 8) & 0xFF) - long((b >> 8) & 0xFF);
    const long db = long(a & 0xFF) - long(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

std::uint32_t Xterm256Rgb(int index) {
    if (index >= 232) {
        const std::uint32_t v = static_cast<std::uint32_t>(8 + 10 * (index - 232));
        return v << 16 | v << 8 | v;
    }
    const int i = index - 16;
    return static_cast<std::uint32_t>(CubeLevels[i / 36]) << 16 |
           static_cast<std::uint32_t>(CubeLevels[(i / 6) % 6]) << 8 |
           static_cast<std::uint32_t>(CubeLevels[i % 6]);
}

} // namespace

ColourMode ChooseColourMode(const TerminalColourCaps &caps) {
    if (!caps.hasColours || caps.colours < 8) return ColourMode::None;
    if (caps.colours >= 0x1000000) return ColourMode::Direct;
    const bool pairsFor16 = caps.pairs > 128;
    if (caps.colours >= 16 && caps.canChange && pairsFor16) return ColourMode::Redefined16;
    if (caps.colours >= 256 && pairsFor16) return ColourMode::Palette256;
    if (caps.colours >= 16 && pairsFor16) return ColourMode::Sixteen;
    if (caps.pairs >= 64) return ColourMode::Eight;
    return ColourMode::None;
}

std::uint32_t VgaRgb(int dosColour) {
    return PackedRgb(DosPalette[dosColour & 15]);
}

int AnsiForDos(int dosColour) {
    return DosToAnsi[dosColour & 7] + (dosColour & 8);
}

int NearestXterm256(std::uint32_t rgb) {
    int best = 16;
    long bestDistance = Distance(rgb, Xterm256Rgb(16));
    for (int i = 17; i < 256; ++i) {
        const long d = Distance(rgb, Xterm256Rgb(i));
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

int TerminalColour(ColourMode mode, int dosColour) {
    switch (mode) {
    case ColourMode::Direct:
        return static_cast<int>(VgaRgb(dosColour));
    case ColourMode::Palette256:
        return NearestXterm256(VgaRgb(dosColour));
    case ColourMode::Redefined16:
    case ColourMode::Sixteen:
        return AnsiForDos(dosColour);
    case ColourMode::Eight:
        return AnsiForDos(dosColour & 7);
    case ColourMode::None:
        break;
    }
    return 0;
}

int PairFor(ColourMode mode, int fg, int bg) {
    switch (mode) {
    case ColourMode::None:
        return 0;
    case ColourMode::Eight:
        return (bg & 7) * 8 + (fg & 7);
    default:
        return 1 + (bg & 7) * 16 + (fg & 15);
    }
}

int PairsNeeded(ColourMode mode) {
    switch (mode) {
    case ColourMode::None:
        return 0;
    case ColourMode::Eight:
        return 64;
    default:
        return 129;
    }
}
