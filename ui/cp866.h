// CP866 <-> Unicode, at the edges only (presenter, keyboard, file names).
#pragma once
#include <cstdint>
#include <string>

// Unicode code point shown for a CP866 byte, IBM glyphs for 0x00-0x1F included.
char32_t Cp866ToUnicode(std::uint8_t b);
// The CP866 byte for a code point, or -1 when it has none.
int UnicodeToCp866(char32_t cp);
std::string Cp866ToUtf8(const std::string &cp866);
// Characters without a CP866 form become '?'.
std::string Utf8ToCp866(const std::string &utf8);

// One character of a text being read into CP866: its own place, or the
// stand-in of a typographic sign that CP866 lacks (quotes to '"' and '\'',
// dashes to '-', the ellipsis to "...", the no-break spaces to a blank).
// Gives the bytes written to out (1 to 3), or 0 when CP866 has no place for
// it. A text gets no control byte this way: the IBM glyphs of 0x01-0x1F and
// 0x7F are pictures on the screen, but codes to a printer.
int TextCharToCp866(char32_t cp, char out[3]);
// The table behind TextCharToCp866 for the code points below U+0800, where
// every character has one byte or none (0): for a decoder's inner loop.
const std::uint8_t *TextCp866TwoByteTable();

// A UTF-8 literal in the source as the CP866 text the program works with:
// "Печатать"_cp.
inline std::string operator""_cp(const char *s, std::size_t n) {
    return Utf8ToCp866(std::string(s, n));
}
