#include "document/utf8_to_cp866.h"

#include "base/cp866.h"

void Utf8ToCp866Init(Utf8ToCp866Stream &s) {
    Utf8Reset(s.decoder);
    s.unplaced = 0;
}

std::size_t Utf8ToCp866Chunk(Utf8ToCp866Stream &s, const std::uint8_t *__restrict in, std::size_t n,
                             std::uint8_t *__restrict out) {
    // The loop works on locals only: a byte store may alias anything, so
    // counters in the record would be read back after every character.
    std::uint8_t *o = out;
    unsigned long unplaced = 0;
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
            unplaced += k < 0;
            if (k < 0) *o = '?';
            o += k < 0 ? 1 : k;
        },
        [&] {
            ++unplaced;
            *o++ = '?';
        });
    s.unplaced += unplaced;
    return static_cast<std::size_t>(o - out);
}

std::size_t Utf8ToCp866End(Utf8ToCp866Stream &s, std::uint8_t *out) {
    if (!Utf8InCharacter(s.decoder)) return 0;
    Utf8Reset(s.decoder);
    ++s.unplaced;
    *out = '?';
    return 1;
}
