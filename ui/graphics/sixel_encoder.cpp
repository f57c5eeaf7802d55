#include "ui/graphics/sixel_encoder.h"

#include <cstring>

#include "ui/palette.h"

namespace {
void AppendNumber(std::string &out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0)
        out.push_back(buf[--len]);
}

// A run of one sixel character; runs of four or more are shorter repeated.
void AppendRun(std::string &out, char sixel, int count) {
    if (count >= 4) {
        out.push_back('!');
        AppendNumber(out, count);
        out.push_back(sixel);
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}
} // namespace

std::string EncodeSixel(const std::vector<std::uint8_t> &pixels, int width, int height) {
    std::string out;
    out.reserve(static_cast<std::size_t>(width) * height / 4);
    // P2 = 1: pixels not drawn stay as they are; raster attributes 1:1.
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, width);
    out.push_back(';');
    AppendNumber(out, height);
    // The 16 EGA colours, and the type's greys when the picture has them.
    const int colours = PictureColoursUsed(pixels.data(), static_cast<std::size_t>(width) * height);
    for (int c = 0; c < colours; ++c) {
        const Rgb &rgb = PictureRgb(static_cast<std::uint8_t>(c));
        out.push_back('#');
        AppendNumber(out, c);
        out += ";2;";
        AppendNumber(out, rgb.r * 100 / 255);
        out.push_back(';');
        AppendNumber(out, rgb.g * 100 / 255);
        out.push_back(';');
        AppendNumber(out, rgb.b * 100 / 255);
    }
    // bits[c][x]: the six rows of the band in which column x has colour c.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(colours) * width);
    for (int top = 0; top < height; top += 6) {
        std::memset(bits.data(), 0, bits.size());
        bool used[PictureColourCount] = {};
        const int rows = height - top < 6 ? height - top : 6;
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t *row = pixels.data() + static_cast<std::size_t>(top + r) * width;
            for (int x = 0; x < width; ++x) {
                const int c = row[x] < colours ? row[x] : 0;
                bits[static_cast<std::size_t>(c) * width + x] |= static_cast<std::uint8_t>(1 << r);
                used[c] = true;
            }
        }
        bool first = true;
        for (int c = 0; c < colours; ++c) {
            if (!used[c]) continue;
            if (!first) out.push_back('$'); // back to the band's start for the next colour
            first = false;
            out.push_back('#');
            AppendNumber(out, c);
            const std::uint8_t *b = bits.data() + static_cast<std::size_t>(c) * width;
            // Trailing empty sixels are left out.
            int end = width;
            while (end > 0 && b[end - 1] == 0)
                --end;
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && b[x + run] == b[x])
                    ++run;
                AppendRun(out, static_cast<char>('?' + b[x]), run);
                x += run;
            }
        }
        out.push_back('-');
    }
    out += "\x1b\\";
    return out;
}
