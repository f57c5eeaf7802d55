// UTF-8 into CP866 as a text streams in, block by block, through the one
// UTF-8 decoder (base/utf8.h): a character cut by the end of one block is
// finished with the next. Well-formed characters go through TextCharToCp866
// (a combining mark that makes a CP866 letter with the letter before it in
// the block is composed with it); one '?' stands for each character CP866
// has no place for and for each ill-formed piece of the input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/utf8.h"

struct Utf8ToCp866Stream {
    Utf8Decoder decoder;
    unsigned long unplaced; // characters that became '?'
};

void Utf8ToCp866Init(Utf8ToCp866Stream &s);
// Converts n bytes; out has room for 2 * n + 2 bytes (a stand-in may be
// longer than its character). Gives the bytes written.
std::size_t Utf8ToCp866Chunk(Utf8ToCp866Stream &s, const std::uint8_t *in, std::size_t n,
                             std::uint8_t *out);
// At the end of the text: a cut-off character becomes '?'. Writes at most 1 byte.
std::size_t Utf8ToCp866End(Utf8ToCp866Stream &s, std::uint8_t *out);
