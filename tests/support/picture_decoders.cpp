/*
 * Decodes pictures written as terminal escape sequences back into pixels. DecodeSixel stands alone
 * and paints colour numbers into a grid. DecodeKitty joins the chunks with SplitKitty, looks up
 * keys with KeyValue and hands the Base64 bytes to the PNG reader or to zlib. Results leave
 * through reference parameters, which may be partly written when a function returns false.
 */
#include "tests/support/picture_decoders.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "ui/graphics/png_file.h"

bool DecodeSixel(const std::string &s, int &w, int &h, std::vector<int> &px) {
    if (s.rfind("\x1bP0;1;0q\"1;1;", 0) != 0 || s.size() < 2 || s.substr(s.size() - 2) != "\x1b\\")
        return false;
    // The introducer matched above is 13 bytes long, so the width starts here.
    std::size_t i = 13;
    auto number = [&] {
        int n = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            n = n * 10 + (s[i++] - '0');
        return n;
    };
    w = number();
    if (s[i++] != ';') return false;
    h = number();
    // -1 marks a pixel that was never painted, which keeps it apart from colour number 0.
    px.assign(static_cast<std::size_t>(w) * h, -1);
    int colour = 0, x = 0, band = 0;
    const std::size_t end = s.size() - 2;
    while (i < end) {
        char c = s[i];
        if (c == '#') {
            ++i;
            colour = number();
            if (s[i] == ';') { // a colour definition: #n;2;r;g;b
                while (i < end && s[i] != '#' && !(s[i] >= '?' && s[i] <= '~'))
                    ++i;
            }
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
            c = s[i];
        }
        ++i;
        if (c == '$')
            x = 0;
        else if (c == '-')
            x = 0, ++band;
        else if (c >= '?' && c <= '~') {
            // The lowest bit is the top row of the band: 'A' is 65, less 63 for '?' gives 2, so
            // only the second row is painted.
            const int bits = c - '?';
            for (int r = 0; r < repeat; ++r, ++x)
                for (int b = 0; b < 6; ++b)
                    if (bits & (1 << b)) {
                        const int y = band * 6 + b;
                        // The height need not be a multiple of six: with h = 8 the second band may
                        // paint only rows 6 and 7.
                        if (x >= w || y >= h) return false;
                        px[static_cast<std::size_t>(y) * w + x] = colour;
                    }
        } else
            return false;
    }
    return true;
}

bool SplitKitty(const std::string &s, std::string &keys, std::string &payload) {
    std::size_t at = 0;
    bool more = true;
    for (int n = 0; more; ++n) {
        if (s.compare(at, 3, "\x1b_G") != 0) return false;
        const std::size_t semi = s.find(';', at), end = s.find("\x1b\\", at);
        if (semi == std::string::npos || end == std::string::npos || semi > end) return false;
        const std::string k = s.substr(at + 3, semi - at - 3);
        if (n == 0) keys = k;
        // A chunk without m=1 ends the picture; input that stops after an m=1 chunk fails the
        // start check of the next round.
        more = k.find("m=1") != std::string::npos;
        if (end - semi - 1 > 4096) return false;
        payload += s.substr(semi + 1, end - semi - 1);
        at = end + 2;
    }
    return true;
}

std::vector<unsigned char> Base64(const std::string &s) {
    std::vector<unsigned char> out;
    std::uint32_t v = 0;
    int bits = 0;
    for (char c : s) {
        const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char *p = std::strchr(digits, c);
        if (c == '=' || !p) break;
        v = v << 6 | static_cast<std::uint32_t>(p - digits);
        bits += 6;
        // "TWE=" gives 19 and 22, twelve bits, so 77 ('M') comes out and four bits stay; 4 makes
        // ten, 97 ('a') comes out, and '=' ends it.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(v >> bits));
        }
    }
    return out;
}

namespace {
int KeyValue(const std::string &keys, const char *name) {
    // The added comma lets the first key match like the others, and stops a name from matching the
    // tail of a longer key.
    const std::string k = std::string(",") + keys;
    const std::size_t at = k.find(std::string(",") + name + "=");
    return at == std::string::npos ? -1 : std::atoi(k.c_str() + at + std::strlen(name) + 2);
}
} // namespace

bool DecodeKitty(const std::string &s, int &w, int &h, std::vector<unsigned char> &rgb) {
    std::string keys, payload;
    if (!SplitKitty(s, keys, payload)) return false;
    if (KeyValue(keys, "f") == 100) {
        std::vector<std::uint8_t> pixels;
        if (!ReadPngBytesRgb(Base64(payload), w, h, pixels)) return false;
        rgb.assign(pixels.begin(), pixels.end());
        return true;
    }
    w = KeyValue(keys, "s");
    h = KeyValue(keys, "v");
    if (w <= 0 || h <= 0 || keys.find("o=z") == std::string::npos) return false;
    const std::vector<unsigned char> packed = Base64(payload);
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // Goes in as the room available and comes back as the bytes unpacked; a 2 by 2 picture must
    // give exactly 12.
    uLongf size = static_cast<uLongf>(rgb.size());
    return uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())) ==
               Z_OK &&
           size == rgb.size();
}
