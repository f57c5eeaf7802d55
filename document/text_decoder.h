// A text in any of the encodings it may come in, converted into CP866 block
// by block as it is read: UTF-8 and UTF-16 decoded, the single-byte code
// pages through a table made once per load. CP866 itself is not passed
// through here: its bytes are the text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/cp866.h"
#include "document/text_encoding.h"
#include "document/utf8_to_cp866.h"

// The CP866 form of each byte of a single-byte code page: 0 to 4 bytes, or
// none where CP866 has no place for the character.
struct ByteForm {
    std::uint8_t len;
    bool none;
    char bytes[MaxStandInBytes];
};

struct TextDecoder {
    TextEncoding encoding; // not Auto, not Cp866
    Utf8ToCp866Stream utf8;
    ByteForm single[256];
    std::uint8_t pending[3]; // UTF-16: an odd byte, or a high surrogate and an odd byte
    std::uint8_t have;
    unsigned long unplaced; // characters that became '?' (UTF-8 counts in utf8)
};

// Worst case of output bytes for n input bytes.
constexpr std::size_t DecodedRoom(std::size_t n) {
    return MaxStandInBytes * n + 8;
}

void TextDecoderInit(TextDecoder &d, TextEncoding e);
std::size_t DecodeText(TextDecoder &d, const std::uint8_t *in, std::size_t n, std::uint8_t *out);
// At the end of the text: whatever a block cut off becomes '?'.
std::size_t DecodeTextEnd(TextDecoder &d, std::uint8_t *out);
unsigned long UnplacedChars(const TextDecoder &d);
