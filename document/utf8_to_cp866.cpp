#include "document/utf8_to_cp866.h"

#include <cstring>

#include "ui/cp866.h"

namespace {

enum class Seq { Whole, Bad, Short };

// One sequence at p (its first byte 0x80 or above) of the avail bytes there.
// Whole: cp and used are set. Bad: used bytes make one ill-formed piece (the
// byte that broke it is not among them). Short: all avail bytes are a valid
// start of a longer sequence.
Seq DecodeSequence(const std::uint8_t *p, std::size_t avail, char32_t &cp, std::size_t &used) {
    const std::uint8_t b = p[0];
    std::size_t len;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0; // overlong
        if (b == 0xED) hi = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F; // above U+10FFFF
    } else {
        used = 1;
        return Seq::Bad;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (k >= avail) return Seq::Short;
        const std::uint8_t c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) {
            used = k;
            return Seq::Bad;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    used = len;
    return Seq::Whole;
}

std::size_t Put(Utf8ToCp866Stream &s, char32_t cp, std::uint8_t *out) {
    const int n = TextCharToCp866(cp, reinterpret_cast<char *>(out));
    if (n > 0) return static_cast<std::size_t>(n);
    ++s.unplaced;
    *out = '?';
    return 1;
}

} // namespace

void Utf8ToCp866Init(Utf8ToCp866Stream &s) {
    s.have = 0;
    s.unplaced = 0;
}

std::size_t Utf8ToCp866Chunk(Utf8ToCp866Stream &s, const std::uint8_t *__restrict in, std::size_t n,
                             std::uint8_t *__restrict out) {
    std::uint8_t *o = out;
    std::size_t i = 0;
    char32_t cp;
    std::size_t used;
    if (s.have > 0) {
        // Finish the cut-off sequence with the first bytes of this block.
        std::uint8_t tmp[4];
        std::memcpy(tmp, s.pending, s.have);
        const std::size_t take = n < 4u - s.have ? n : 4u - s.have;
        std::memcpy(tmp + s.have, in, take);
        switch (DecodeSequence(tmp, s.have + take, cp, used)) {
        case Seq::Short:
            std::memcpy(s.pending + s.have, in, take);
            s.have = static_cast<std::uint8_t>(s.have + take);
            return 0;
        case Seq::Bad:
            *o++ = '?';
            ++s.unplaced;
            break;
        case Seq::Whole:
            o += Put(s, cp, o);
            break;
        }
        i = used > s.have ? used - s.have : 0;
        s.have = 0;
    }
    // The hot loop works on locals only: a byte store may alias anything, so
    // counters in the record would be read back after every character.
    const std::uint8_t *const twoByte = TextCp866TwoByteTable();
    unsigned long unplaced = 0;
    while (i < n) {
        // Runs of ASCII, the most of nearly every text, go straight through,
        // and so do the two-byte forms of Cyrillic, the rest of a Russian one.
        const std::uint8_t b = in[i];
        if (b < 0x80) {
            *o++ = b;
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
            const std::uint8_t c = twoByte[((b & 0x1F) << 6) | (in[i + 1] & 0x3F)];
            unplaced += c == 0;
            *o++ = c == 0 ? '?' : c;
            i += 2;
            continue;
        }
        switch (DecodeSequence(in + i, n - i, cp, used)) {
        case Seq::Short:
            s.have = static_cast<std::uint8_t>(n - i);
            std::memcpy(s.pending, in + i, n - i);
            s.unplaced += unplaced;
            return static_cast<std::size_t>(o - out);
        case Seq::Bad:
            *o++ = '?';
            ++unplaced;
            break;
        case Seq::Whole:
            o += Put(s, cp, o);
            break;
        }
        i += used;
    }
    s.unplaced += unplaced;
    return static_cast<std::size_t>(o - out);
}

std::size_t Utf8ToCp866End(Utf8ToCp866Stream &s, std::uint8_t *out) {
    if (s.have == 0) return 0;
    s.have = 0;
    ++s.unplaced;
    *out = '?';
    return 1;
}

bool Utf8WellFormed(const std::uint8_t *p, std::size_t n, bool whole, bool &multi) {
    multi = false;
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t used;
        switch (DecodeSequence(p + i, n - i, cp, used)) {
        case Seq::Short:
            return !whole;
        case Seq::Bad:
            return false;
        case Seq::Whole:
            multi = true;
            i += used;
            break;
        }
    }
    return true;
}
