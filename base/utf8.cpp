/*
 * Decodes and encodes UTF-8 around one state machine, Utf8Feed, which takes a byte and reports
 * what became of it. Utf8Next runs it over a string for a single character, and Utf8WellFormed
 * runs it over a buffer through Utf8FeedBlock. The state between bytes lives in the caller's
 * Utf8Decoder, which must start zeroed.
 */
#include "base/utf8.h"

namespace {
// Zero marks a byte that cannot lead: a continuation byte, C0 and C1 (only overlong forms), or F5
// and above (beyond U+10FFFF).
int SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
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
        // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4.
        d.cp = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        return Utf8Step::More;
    }
    // After E0, ED, F0 and F4 the second byte has a narrower range: outside
    // it only an overlong form, a surrogate or a code above U+10FFFF could
    // follow, so the sequence breaks off there.
    std::uint8_t lo = 0x80, hi = 0xBF;
    // The payload identifies the lead byte: 0 is E0 and 0xD is ED, whose second bytes from A0 up
    // would give surrogates.
    if (d.have == 1 && d.length == 3) {
        if (d.cp == 0x0) lo = 0xA0;
        if (d.cp == 0xD) hi = 0x9F;
    } else if (d.have == 1 && d.length == 4) {
        if (d.cp == 0x0) lo = 0x90;
        if (d.cp == 0x4) hi = 0x8F;
    }
    if (b < lo || b > hi) {
        // The reset comes first so that the caller can feed the same byte again as a possible
        // lead.
        Utf8Reset(d);
        return Utf8Step::Broken;
    }
    // Each continuation byte adds six bits: D0 9F gives 0x10, then 0x41F.
    d.cp = (d.cp << 6) | (b & 0x3F);
    if (++d.have < d.length) return Utf8Step::More;
    cp = d.cp;
    Utf8Reset(d);
    return Utf8Step::Char;
}

bool Utf8WellFormed(const std::uint8_t *p, std::size_t n, bool whole, bool &multi) {
    Utf8Decoder d{};
    bool bad = false, wide = false;
    // In slices, so that a text in another encoding is told at once.
    constexpr std::size_t Slice = 256;
    // The decoder is kept across slices, so a character cut at a slice's edge is still read whole.
    for (std::size_t at = 0; at < n && !bad; at += Slice)
        Utf8FeedBlock(
            d, p + at, n - at < Slice ? n - at : Slice, [&](char32_t cp) { wide |= cp >= 0x80; },
            [&] { bad = true; });
    // Tells only of the slices read before a bad one ended the loop.
    multi = wide;
    return !bad && !(whole && Utf8InCharacter(d));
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
        case Utf8Step::Broken:
            // The breaking byte stays unread at pos. A first byte never gives Broken, so pos has
            // moved past at least one.
            return false;
        }
    }
    return false; // cut off at the end
}

// The limits are the first codes that need one more byte; 0x41F takes two, D0 9F. cp is expected
// to be a valid code point.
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
