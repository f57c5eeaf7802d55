/*
 * Picks a colour mode from what the terminal can do, then turns DOS colour numbers into the
 * numbers that mode uses. Direct and Palette256 start from the VGA colour, while the 16 and 8
 * colour modes only reorder bits. The last two functions work on raw input bytes: one reads the
 * answer to a palette question, the other removes such answers so that they are not taken for
 * keystrokes.
 */
#include "ui/terminal/colours.h"

#include <algorithm>
#include <cctype>

#include "ui/palette.h"

namespace {

// DOS orders blue, green, red in its bits; ANSI orders red, green, blue.
constexpr int DosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int CubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// Squared distance, enough for comparing; the components are made signed first because the
// differences can be negative.
long Distance(std::uint32_t a, std::uint32_t b) {
    const long dr = long((a >> 16) & 0xFF) - long((b >> 16) & 0xFF);
    const long dg = long((a >> 8) & 0xFF) - long((b >> 8) & 0xFF);
    const long db = long(a & 0xFF) - long(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Takes 16 to 255 only; a lower index would read before CubeLevels. The grey ramp runs from 8 at
// 232 to 238 at 255. In the cube, 196 gives i = 180, hence levels 5, 0, 0 and 0xFF0000.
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
    // The tests run from the best mode down, so the order matters: a 256-colour terminal also
    // passes the test for 16.
    if (caps.direct || caps.colours >= 0x1000000) return ColourMode::Direct;
    // Some terminals say they can change colours and ignore it (the desktop
    // would turn light blue): the palette only where it was seen to work.
    if (caps.colours >= 16 && caps.canChange && caps.paletteWorks) return ColourMode::Redefined16;
    if (caps.colours >= 256) return ColourMode::Palette256;
    if (caps.colours >= 16) return ColourMode::Sixteen;
    return ColourMode::Eight;
}

std::uint32_t VgaRgb(int dosColour) {
    return PackedRgb(DosPalette[dosColour & 15]);
}

int AnsiForDos(int dosColour) {
    // The bright bit has the same place in both orders: DOS 12 is 4 plus 8 and becomes 1 plus 8,
    // ANSI 9.
    return DosToAnsi[dosColour & 7] + (dosColour & 8);
}

int NearestXterm256(std::uint32_t rgb) {
    int best = 16;
    long bestDistance = Distance(rgb, Xterm256Rgb(16));
    for (int i = 17; i < 256; ++i) {
        const long d = Distance(rgb, Xterm256Rgb(i));
        // Strictly less, so of equally near entries the lowest index wins.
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
        // Without the mask, DOS 12 would give 9, which an 8-colour terminal does not have; with it
        // the result is 1.
        return AnsiForDos(dosColour & 7);
    case ColourMode::None:
        break;
    }
    return 0;
}

bool ColourTermSaysDirect(const char *colorterm) {
    if (colorterm == nullptr) return false;
    const std::string v = colorterm;
    return v == "truecolor" || v == "24bit";
}

// Tries each opening sequence in turn and goes on to the next when one is malformed or incomplete;
// reply is written only on success.
bool FindPaletteReply(const std::string &bytes, PaletteReply &reply) {
    for (std::size_t p = bytes.find("\x1b]4;"); p != std::string::npos;
         p = bytes.find("\x1b]4;", p + 1)) {
        std::size_t i = p + 4;
        int index = 0;
        bool digits = false;
        // The bound on index stops a long run of digits from overflowing the int.
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && index < 1000) {
            index = index * 10 + (bytes[i++] - '0');
            digits = true;
        }
        if (!digits || bytes.compare(i, 5, ";rgb:") != 0) continue;
        i += 5;
        std::uint32_t rgb = 0;
        bool good = true;
        for (int component = 0; component < 3 && good; ++component) {
            std::uint32_t v = 0;
            int n = 0;
            while (i < bytes.size() && n < 4 &&
                   std::isxdigit(static_cast<unsigned char>(bytes[i]))) {
                const char c =
                    static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[i++])));
                v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
                ++n;
            }
            // Largest value that n digits can hold, so short and long forms scale alike: "8" gives
            // (8 * 255 + 7) / 15 = 136, or 0x88. With no digits max is 0, but good is then false
            // and the division is skipped.
            const std::uint32_t max = (1u << (4 * n)) - 1;
            // The first two components must be followed by a slash, which is consumed here; the
            // third is followed by the terminator.
            good = n > 0 && (component == 2 || (i < bytes.size() && bytes[i++] == '/'));
            if (good) rgb = rgb << 8 | (v * 255 + max / 2) / max;
        }
        if (!good) continue;
        std::size_t end = 0;
        if (i < bytes.size() && bytes[i] == '\a')
            end = i + 1;
        else if (bytes.compare(i, 2, "\x1b\\") == 0)
            end = i + 2;
        else
            continue;
        // The length includes the terminator, so the caller can cut out the whole answer.
        reply = {p, end - p, index, rgb};
        return true;
    }
    return false;
}

void DropPaletteReplies(std::string &bytes) {
    for (std::size_t p = bytes.find("\x1b]4;"); p != std::string::npos;
         p = bytes.find("\x1b]4;", p)) {
        const std::size_t bel = bytes.find('\a', p);
        const std::size_t st = bytes.find("\x1b\\", p + 1);
        // The earlier terminator ends the answer. npos is kept as it is, since adding to it would
        // wrap round to a small number and win the minimum.
        const std::size_t end = std::min(bel == std::string::npos ? bel : bel + 1,
                                         st == std::string::npos ? st : st + 2);
        if (end == std::string::npos) return; // not complete yet
        // The bytes behind move down to p, so the next search starts at p again.
        bytes.erase(p, end - p);
    }
}
