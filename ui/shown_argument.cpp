#include "ui/shown_argument.h"

#include <cstdint>

namespace {

void AppendHex(std::string &out, std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// The length of a well-formed UTF-8 sequence at s[i], with its code point;
// 0 when the bytes there are not one.
std::size_t Utf8At(const std::string &s, std::size_t i, std::uint32_t &cp) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (n == 0 || b > 0xF4 || i + n > s.size()) return 0;
    cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<std::uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

} // namespace

std::string ShownArgument(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t n = b >= 0x80 ? Utf8At(text, i, cp) : 0;
        if (n > 0 && !(cp >= 0x80 && cp <= 0x9F)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        // A C1 control as UTF-8 is shown byte by byte, like any other.
        for (std::size_t k = 0; k < (n > 0 ? n : 1); ++k)
            AppendHex(out, static_cast<std::uint8_t>(text[i + k]));
        i += n > 0 ? n : 1;
    }
    return out;
}
