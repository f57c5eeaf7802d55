// CP866 <-> Unicode, at the edges only (presenter, keyboard, file names).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/cp866_glyphs.h"

// Unicode code point shown for a CP866 byte, IBM glyphs for 0x00-0x1F included.
char32_t Cp866ToUnicode(std::uint8_t b);
// The CP866 byte for a code point, or -1 when it has none.
int UnicodeToCp866(char32_t cp);
std::string Cp866ToUtf8(const std::string &cp866);
// The same appended to out, for an inner loop.
void AppendCp866AsUtf8(std::string &out, const char *cp866, std::size_t n);
// A text's character for a CP866 byte: its own, and for the control codes
// the pictures the DOS screen showed (U+263A for 0x01, U+2302 for DEL, and
// U+2400 for NUL, which the screen left blank).
char32_t Cp866TextChar(std::uint8_t b);
// The n CP866 bytes as a text's UTF-8 (Cp866TextChar) at out, which has room
// for 3 * n bytes; gives the bytes written.
std::size_t AppendCp866AsText(char *out, const char *cp866, std::size_t n);
// Characters without a CP866 form become '?'.
std::string Utf8ToCp866(const std::string &utf8);

constexpr int MaxStandInBytes = 4; // "(TM)"

// One character of a text being read into CP866: its own place, or a
// stand-in for what CP866 lacks: typographic signs (quotes to '"' and '\'',
// dashes to '-', the ellipsis to "...", the no-break spaces to a blank, € to
// "EUR", → to "->", ⟨ ⟩ ‹ › to < >, ✓ to √, ● to ∙, µ to u), Ukrainian і
// and ґ as i and г, Latin letters without their marks (é to e, ß to ss),
// the rest of what glibc's transliteration gives plainly (full-width forms,
// ligatures, numbers in circles), and nothing for what prints as nothing
// (the soft hyphen, zero-width characters, combining marks, variation
// selectors, emoji modifiers). Gives the bytes
// written to out (0 to 4), or -1 when CP866 has no place for it. A text gets
// no control byte this way: the IBM glyphs of 0x01-0x1F and 0x7F are
// pictures on the screen, but codes to a printer.
int TextCharToCp866(char32_t cp, char out[MaxStandInBytes]);
// A UTF-8 message in CP866 with those stand-ins (a font's name in « »
// keeps its quotes); what has none, and bad UTF-8, becomes '?'.
std::string Utf8ToCp866WithStandIns(const std::string &utf8);
// The table behind TextCharToCp866 for the code points below U+0800: a
// byte of 0x20 or above is the character's one CP866 byte; below, the
// character must go through TextCharToCp866. For a decoder's inner loop.
const std::uint8_t *TextCp866TwoByteTable();
// A CP866 letter with a combining mark after it that makes another CP866
// letter (и and U+0306 make й), or -1.
int ComposeCp866(std::uint8_t letter, char32_t mark);

namespace cp866_literal {

// The CP866 byte of a code point at or above U+0080, as UnicodeToCp866 gives it.
consteval int ByteOf(char32_t cp) {
    for (int b = 0x01; b < 0x20; ++b)
        if (cp866_glyphs::Glyphs[b] == cp) return b;
    for (int b = 0x7F; b < 0x100; ++b)
        if (cp866_glyphs::Glyphs[b] == cp) return b;
    return -1;
}

// A literal's UTF-8 converted to CP866 as the program is compiled: a
// character without a CP866 form is '?', as Utf8ToCp866 makes it, and a
// literal that is no UTF-8 does not compile.
template <std::size_t N> struct Text {
    char bytes[N]{};
    std::size_t size = 0;
    consteval Text(const char (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N;) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            int more = lead < 0x80                   ? 0
                       : lead >= 0xC2 && lead < 0xE0 ? 1
                       : lead >= 0xE0 && lead < 0xF0 ? 2
                       : lead >= 0xF0 && lead < 0xF5 ? 3
                                                     : -1;
            if (more < 0 || i + 1 + static_cast<std::size_t>(more) >= N)
                throw "a _cp literal must be UTF-8";
            char32_t cp = more == 0 ? lead : lead & (0x3F >> more);
            for (int k = 1; k <= more; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
                if ((next & 0xC0) != 0x80) throw "a _cp literal must be UTF-8";
                cp = cp << 6 | (next & 0x3F);
            }
            if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
                (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
                throw "a _cp literal must be UTF-8";
            const int b = cp < 0x80 ? static_cast<int>(cp) : ByteOf(cp);
            bytes[size++] = static_cast<char>(b < 0 ? '?' : b);
            i += 1 + static_cast<std::size_t>(more);
        }
    }
};

} // namespace cp866_literal

// A UTF-8 literal in the source as the CP866 text the program works with:
// "Печатать"_cp, converted as the program is compiled.
template <cp866_literal::Text T> std::string operator""_cp() {
    return std::string(T.bytes, T.size);
}
