// UTF-8, read at the edges (keyboard input, host file names, literals, the
// texts being loaded): one decoder with one rule for bad input, the one the
// Unicode standard recommends. Bytes are taken while they can still be part
// of a character; the first that cannot breaks the sequence off. The piece
// read so far is dropped as one, and the byte that broke it is read afresh.
// So an overlong form, a surrogate or a code above U+10FFFF breaks off at its
// second byte (E0 80, ED A0, F0 80, F4 90 can begin no character), and a byte
// that cannot start a character (a stray continuation byte, C0, C1, F5-FF)
// is dropped alone.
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
    Dropped, // the byte cannot start a character and is used up
    Broken,  // the sequence begun was dropped; the byte is not used up
};

Utf8Step Utf8Feed(Utf8Decoder &d, std::uint8_t b, char32_t &cp);
inline bool Utf8InCharacter(const Utf8Decoder &d) {
    return d.length != 0;
}
inline void Utf8Reset(Utf8Decoder &d) {
    d = Utf8Decoder{};
}

// A block at a time, for a text read in blocks: each character of the n
// bytes goes to put(cp) and each dropped piece to drop(), as Utf8Feed decides
// them. d carries a character that the end of the block cut into the next
// one; at the end of the text Utf8InCharacter(d) tells that one was cut off.
// ASCII and the two-byte forms (Cyrillic among them), the bulk of a Russian
// text, take a short way; only a two-byte form complete in the block takes
// it, so the short way decides exactly as Utf8Feed would.
template <class Put, class Drop>
inline void Utf8FeedBlock(Utf8Decoder &d, const std::uint8_t *in, std::size_t n, Put &&put,
                          Drop &&drop) {
    std::size_t i = 0;
    while (i < n) {
        // The short way runs on locals: put may store bytes anywhere, so
        // d would be read back after every character.
        if (d.length == 0) {
            // While two bytes are left, a two-byte form needs no check of
            // the end; the last byte goes the byte form's way.
            while (i + 1 < n) {
                const std::uint8_t b = in[i], c = in[i + 1];
                if (b < 0x80) {
                    put(static_cast<char32_t>(b));
                    ++i;
                } else if (b >= 0xC2 && b <= 0xDF && (c & 0xC0) == 0x80) {
                    put(static_cast<char32_t>(((b & 0x1F) << 6) | (c & 0x3F)));
                    i += 2;
                } else {
                    break;
                }
            }
            if (i + 1 == n && in[i] < 0x80) {
                put(static_cast<char32_t>(in[i]));
                ++i;
            }
            if (i == n) break;
        }
        const std::uint8_t b = in[i];
        char32_t cp;
        switch (Utf8Feed(d, b, cp)) {
        case Utf8Step::More:
            ++i;
            break;
        case Utf8Step::Char:
            put(cp);
            ++i;
            break;
        case Utf8Step::Dropped:
            drop();
            ++i;
            break;
        case Utf8Step::Broken:
            drop();
            break;
        }
    }
}

// Whether n bytes are well-formed UTF-8 throughout: a character cut off at
// the end counts as well-formed unless the bytes are the whole text. multi
// tells whether a character of two or more bytes was among them.
bool Utf8WellFormed(const std::uint8_t *p, std::size_t n, bool whole, bool &multi);

// The next character of s at pos; pos moves past what was read. False when
// what was read is dropped by the rule above (a cut character at the end
// included).
bool Utf8Next(const std::string &s, std::size_t &pos, char32_t &cp);

void AppendUtf8(std::string &out, char32_t cp);
