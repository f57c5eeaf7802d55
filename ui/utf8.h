// UTF-8, read at the edges (keyboard input, host file names, literals): one
// decoder with one rule for bad input. A sequence that breaks off is dropped
// up to the byte that broke it, which is then read afresh; a sequence that is
// complete but not a character (an overlong form, a surrogate, above
// U+10FFFF) is dropped whole; a byte that cannot start a character (a stray
// continuation byte, C0, C1, F5-FF) is dropped alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A byte at a time, for input that arrives in pieces.
struct Utf8Decoder {
    char32_t cp;
    std::uint8_t length; // of the sequence begun; 0 between characters
    std::uint8_t have;   // bytes of it read so far
};

enum class Utf8Step : std::uint8_t {
    More,    // the byte belongs to a character not yet complete
    Char,    // a character is complete
    Dropped, // the byte ended or was a bad sequence and is used up
    Broken,  // the sequence begun was dropped; the byte is not used up
};

Utf8Step Utf8Feed(Utf8Decoder &d, std::uint8_t b, char32_t &cp);
inline bool Utf8InCharacter(const Utf8Decoder &d) {
    return d.length != 0;
}
inline void Utf8Reset(Utf8Decoder &d) {
    d = Utf8Decoder{};
}

// The next character of s at pos; pos moves past what was read. False when
// what was read is dropped by the rule above (a cut character at the end
// included).
bool Utf8Next(const std::string &s, std::size_t &pos, char32_t &cp);

void AppendUtf8(std::string &out, char32_t cp);
