// UTF-8 into CP866 as a text streams in, block by block, through the one
// UTF-8 decoder (base/utf8.h): a character cut by the end of one block is
// finished with the next. Well-formed characters go through TextCharToCp866
// (a combining mark that makes a CP866 letter with the letter before it is
// composed with it, wherever the blocks end: a letter that takes a mark is
// held back at a block's end until the next block shows what follows it);
// one '?' stands for each character CP866 has no place for and for each
// ill-formed piece of the input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/utf8.h"

struct Utf8ToCp866Stream {
    Utf8Decoder decoder;
    unsigned long unplaced; // characters that became '?'
    int held;               // the last block's last letter, which a mark may yet change; -1: none
    // Where the last chunk's '?' for characters without a place fell in its
    // output, when the caller wants to know (room for as many as its output
    // bytes); null: not kept.
    std::uint16_t *unplacedAt;
    std::size_t unplacedMarks;
};

// Whether a CP866 letter is one that a combining mark makes another (и to й).
bool Cp866TakesMark(std::uint8_t letter);

void Utf8ToCp866Init(Utf8ToCp866Stream &s);
// Converts n bytes; out has room for 2 * n + 3 bytes (a stand-in may be
// longer than its character). Gives the bytes written.
std::size_t Utf8ToCp866Chunk(Utf8ToCp866Stream &s, const std::uint8_t *in, std::size_t n,
                             std::uint8_t *out);
// At the end of the text: the letter held back, and a cut-off character as
// '?'. Writes at most 2 bytes.
std::size_t Utf8ToCp866End(Utf8ToCp866Stream &s, std::uint8_t *out);
