// UTF-8 into CP866 as a text streams in, block by block: a sequence cut by
// the end of one block is finished with the next. Well-formed characters go
// through TextCharToCp866; one '?' stands for each character CP866 has no
// place for and for each ill-formed piece of the input.
#pragma once
#include <cstddef>
#include <cstdint>

struct Utf8ToCp866Stream {
    std::uint8_t pending[4]; // the start of a sequence the last block cut off
    std::uint8_t have;
    unsigned long unplaced; // characters that became '?'
};

void Utf8ToCp866Init(Utf8ToCp866Stream &s);
// Converts n bytes; out has room for n + 3 bytes. Gives the bytes written.
std::size_t Utf8ToCp866Chunk(Utf8ToCp866Stream &s, const std::uint8_t *in, std::size_t n,
                             std::uint8_t *out);
// At the end of the text: a cut-off sequence becomes '?'. Writes at most 1 byte.
std::size_t Utf8ToCp866End(Utf8ToCp866Stream &s, std::uint8_t *out);

// Whether n bytes are well-formed UTF-8 throughout (a sequence cut off at the
// end counts as well-formed unless they are the whole text); multi tells
// whether a sequence of two or more bytes was among them.
bool Utf8WellFormed(const std::uint8_t *p, std::size_t n, bool whole, bool &multi);
