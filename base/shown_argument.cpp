/*
 * Walks the text once, copying printable ASCII and well-formed UTF-8 characters as they stand and
 * passing other bytes to AppendHex. Each turn moves on by at least one byte, so broken input
 * cannot stall the loop.
 */
#include "base/shown_argument.h"

#include <cstdint>

#include "base/utf8.h"

namespace {

void AppendHex(std::string &out, std::uint8_t b) {
    // High half first: 0x1B becomes \x1B.
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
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
        char32_t cp = 0;
        std::size_t next = i;
        // Decoding moves a copy of the position; n stays 0 for ASCII controls and broken
        // sequences.
        const std::size_t n = b >= 0x80 && Utf8Next(text, next, cp) ? next - i : 0;
        if (n > 0 && !(cp >= 0x80 && cp <= 0x9F)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        // A C1 control as UTF-8 is shown byte by byte, like any other.
        for (std::size_t k = 0; k < (n > 0 ? n : 1); ++k)
            AppendHex(out, static_cast<std::uint8_t>(text[i + k]));
        // After a broken sequence only its first byte is used up, and the next is examined afresh.
        i += n > 0 ? n : 1;
    }
    return out;
}
