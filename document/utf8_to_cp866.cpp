#include "document/utf8_to_cp866.h"

#include "base/cp866.h"

void Utf8ToCp866Init(Utf8ToCp866Stream &s) {
    Utf8Reset(s.decoder);
    s.unplaced = 0;
    s.held = -1;
    s.unplacedAt = nullptr;
    s.unplacedMarks = 0;
}

bool Cp866TakesMark(std::uint8_t letter) {
    return ComposeCp866(letter, 0x0306) >= 0 || ComposeCp866(letter, 0x0308) >= 0;
}

std::size_t Utf8ToCp866Chunk(Utf8ToCp866Stream &s, const std::uint8_t *__restrict in, std::size_t n,
                             std::uint8_t *__restrict out) {
    // The loop works on locals only: a byte store may alias anything, so
    // counters in the record would be read back after every character.
    std::uint8_t *o = out;
    if (s.held >= 0) *o++ = static_cast<std::uint8_t>(s.held);
    s.held = -1;
    unsigned long unplaced = 0;
    std::size_t marks = 0;
    std::uint16_t *const at = s.unplacedAt;
    const auto unplacedHere = [&] {
        ++unplaced;
        if (at) at[marks++] = static_cast<std::uint16_t>(o - out);
        *o++ = '?';
    };
    const std::uint8_t *const twoByte = TextCp866TwoByteTable();
    Utf8FeedBlock(
        s.decoder, in, n,
        [&](char32_t cp) {
            if (cp < 0x80) {
                *o++ = static_cast<std::uint8_t>(cp); // controls stay: they mean something
                return;
            }
            if (cp < 0x800) {
                const std::uint8_t c = twoByte[cp];
                if (c >= 0x20) { // the character's own byte, or a one-byte stand-in
                    *o++ = c;
                    return;
                }
            }
            // A mark after a letter of this block that it makes another letter of.
            if (o > out) {
                const int composed = ComposeCp866(o[-1], cp);
                if (composed >= 0) {
                    o[-1] = static_cast<std::uint8_t>(composed);
                    return;
                }
            }
            const int k = TextCharToCp866(cp, reinterpret_cast<char *>(o));
            if (k < 0)
                unplacedHere();
            else
                o += k;
        },
        unplacedHere);
    s.unplaced += unplaced;
    s.unplacedMarks = marks;
    if (o > out && Cp866TakesMark(o[-1])) s.held = *--o;
    return static_cast<std::size_t>(o - out);
}

std::size_t Utf8ToCp866End(Utf8ToCp866Stream &s, std::uint8_t *out) {
    std::size_t n = 0;
    if (s.held >= 0) out[n++] = static_cast<std::uint8_t>(s.held);
    s.held = -1;
    s.unplacedMarks = 0;
    if (!Utf8InCharacter(s.decoder)) return n;
    Utf8Reset(s.decoder);
    ++s.unplaced;
    if (s.unplacedAt) s.unplacedAt[s.unplacedMarks++] = static_cast<std::uint16_t>(n);
    out[n++] = '?';
    return n;
}
