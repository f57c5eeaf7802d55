// A text in UTF-16 or one of the Cyrillic code pages, converted into UTF-8
// block by block as it is read: UTF-16 decoded, the single-byte code pages
// through a table made once per load. What fits no character (an unpaired
// surrogate, a byte a code page leaves unused, an odd byte at the end)
// becomes U+FFFD, which the page's CP866 form prints as '?' and counts.
// CP866 and UTF-8 are not passed through here: their bytes are the text,
// which the line wrap reads (document/line_wrap.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "document/text_encoding.h"

// The UTF-8 form of each byte of a single-byte code page: 1 to 3 bytes.
struct ByteForm {
    std::uint8_t len;
    char bytes[3];
};

struct TextDecoder {
    TextEncoding encoding; // UTF-16 or a single-byte code page
    ByteForm single[256];
    std::uint8_t pending[3]; // UTF-16: an odd byte, or a high surrogate and an odd byte
    std::uint8_t have;
};

// Worst case of output bytes for n input bytes (and a character held over).
constexpr std::size_t DecodedRoom(std::size_t n) {
    return 3 * n + 8;
}

void TextDecoderInit(TextDecoder &d, TextEncoding e);
std::size_t DecodeText(TextDecoder &d, const std::uint8_t *in, std::size_t n, std::uint8_t *out);
// At the end of the text: whatever a block cut off becomes U+FFFD.
std::size_t DecodeTextEnd(TextDecoder &d, std::uint8_t *out);
