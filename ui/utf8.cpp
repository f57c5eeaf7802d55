/*
 * Decodes UTF-8 through a small state machine and encodes code points back. Utf8Feed holds the
 * rules and keeps a partial sequence in the caller's decoder, which must start zeroed. Utf8Next
 * runs it over a string with a fresh decoder on each call.
 */
#include "ui/utf8.h"

namespace {
int SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsCharacter(char32_t cp, int length) {
    // The smallest value that needs this length; E0 80 80 decodes to 0, below 0x800, so it is
    // overlong.
    const char32_t min = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}
} // namespace

Utf8Step Utf8Feed(Utf8Decoder &d, std::uint8_t b, char32_t &cp) {
    if (d.length == 0) {
        const int length = SequenceLength(b);
        if (length == 1) {
            cp = b;
            return Utf8Step::Char;
        }
        if (length == 0) return Utf8Step::Dropped;
        d.length = static_cast<std::uint8_t>(length);
        d.have = 1;
        // Keeps only the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4.
        d.cp = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        return Utf8Step::More;
    }
    if ((b & 0xC0) != 0x80) {
        Utf8Reset(d);
        return Utf8Step::Broken;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    d.cp = (d.cp << 6) | (b & 0x3F);
    if (++d.have < d.length) return Utf8Step::More;
    // Copied first because the reset clears it.
    const int length = d.length;
    cp = d.cp;
    Utf8Reset(d);
    return IsCharacter(cp, length) ? Utf8Step::Char : Utf8Step::Dropped;
}

bool Utf8Next(const std::string &s, std::size_t &pos, char32_t &cp) {
    Utf8Decoder d{};
    while (pos < s.size()) {
        switch (Utf8Feed(d, static_cast<std::uint8_t>(s[pos]), cp)) {
        case Utf8Step::More:
            ++pos;
            break;
        case Utf8Step::Char:
            ++pos;
            return true;
        case Utf8Step::Dropped:
            ++pos;
            return false;
        // pos stays on the breaking byte for the next call; the loop has already passed the lead
        // byte, so pos still advances.
        case Utf8Step::Broken:
            return false;
        }
    }
    return false; // cut off at the end
}

void AppendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
