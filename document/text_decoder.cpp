/*
 * Turns blocks of UTF-16 or single-byte Cyrillic text into UTF-8. TextDecoderInit comes first: it
 * sets the encoding and, for a code page, fills the byte table. DecodeText then takes the blocks
 * in order, and DecodeTextEnd closes the text. In UTF-16 a character may straddle two blocks, so
 * its first bytes wait in the decoder, which must therefore be kept from call to call.
 */
#include "document/text_decoder.h"

#include <cstring>
#include <iconv.h>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Returns the bytes written, 1 to 4, with no terminator; surrogates are not checked here, so
// callers replace them first. Example: U+0416 gives 0xC0 | 0x10 and 0x80 | 0x16, the bytes D0 96.
std::size_t PutUtf8(char32_t cp, std::uint8_t *o) {
    if (cp < 0x80) {
        o[0] = static_cast<std::uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
        o[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        o[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
        o[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        o[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    o[0] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
    o[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

const char *IconvName(TextEncoding e) {
    return e == TextEncoding::Cp1251 ? "CP1251" : "KOI8-R";
}

// The code page's upper half through glibc's table, each character then in
// UTF-8; the lower half is ASCII in both. A byte the code page leaves unused
// is U+FFFD.
void BuildSingleByteTable(TextDecoder &d) {
    for (int b = 0; b < 0x80; ++b)
        d.single[b] = {1, {static_cast<char>(b), 0, 0}};
    iconv_t cd = iconv_open("UTF-32LE", IconvName(d.encoding));
    for (int b = 0x80; b < 0x100; ++b) {
        ByteForm &f = d.single[b];
        // Set before the conversion is tried, so that each continue below leaves U+FFFD in the
        // entry; if iconv_open failed, the whole upper half stays so.
        f.len = static_cast<std::uint8_t>(
            PutUtf8(Replacement, reinterpret_cast<std::uint8_t *>(f.bytes)));
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(b);
        std::uint8_t u[4] = {};
        char *ip = &in, *op = reinterpret_cast<char *>(u);
        std::size_t il = 1, ol = sizeof u;
        // Back to the initial state, so that a failed byte has no effect on the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || ol != 0) continue;
        const char32_t cp = static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | u[3] << 24);
        // Four bytes of UTF-8 would overrun ByteForm's three.
        if (cp >= 0x10000) continue;
        f.len = static_cast<std::uint8_t>(PutUtf8(cp, reinterpret_cast<std::uint8_t *>(f.bytes)));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

std::size_t DecodeSingle(TextDecoder &d, const std::uint8_t *in, std::size_t n, std::uint8_t *out) {
    std::uint8_t *o = out;
    for (std::size_t i = 0; i < n; ++i) {
        const ByteForm &f = d.single[in[i]];
        if (f.len == 1) {
            *o++ = static_cast<std::uint8_t>(f.bytes[0]);
        } else {
            std::memcpy(o, f.bytes, f.len);
            o += f.len;
        }
    }
    return static_cast<std::size_t>(o - out);
}

// Put together from single bytes, so p may be at an odd address and the machine's own byte order
// does not matter.
std::uint16_t Unit(const TextDecoder &d, const std::uint8_t *p) {
    return d.encoding == TextEncoding::Utf16Le ? static_cast<std::uint16_t>(p[0] | p[1] << 8)
                                               : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// One UTF-16 character at p of the avail bytes there: the bytes it took (a
// surrogate without its pair takes its own 2 and is one U+FFFD), or 0 when the
// bytes end inside it.
std::size_t Utf16Step(TextDecoder &d, const std::uint8_t *p, std::size_t avail, std::uint8_t *&o) {
    if (avail < 2) return 0;
    const std::uint16_t u = Unit(d, p);
    if (u < 0x80) {
        *o++ = static_cast<std::uint8_t>(u);
        return 2;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (avail < 4) return 0;
        const std::uint16_t lo = Unit(d, p + 2);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            o += PutUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00), o);
            return 4;
        }
    }
    // After a high surrogate without its pair, the second unit is not consumed: the next step
    // reads it as a character of its own.
    o += PutUtf8(u >= 0xD800 && u <= 0xDFFF ? Replacement : u, o);
    return 2;
}

std::size_t DecodeUtf16(TextDecoder &d, const std::uint8_t *in, std::size_t n, std::uint8_t *out) {
    std::uint8_t *o = out;
    std::size_t i = 0;
    if (d.have > 0) {
        // The bytes the last block cut off, finished with the first of this one.
        std::uint8_t joined[7];
        // Up to 3 held bytes and 4 new ones fill joined exactly. With 4 new bytes each step below
        // has at least 5 to read, so it can stop short only when the block itself is shorter.
        const std::size_t have = d.have, take = n < 4 ? n : 4;
        std::memcpy(joined, d.pending, have);
        std::memcpy(joined + have, in, take);
        std::size_t pos = 0;
        while (pos < have) {
            const std::size_t used = Utf16Step(d, joined + pos, have + take - pos, o);
            if (used == 0) { // all of this block is still inside one character
                d.have = static_cast<std::uint8_t>(have + take - pos);
                std::memmove(d.pending, joined + pos, d.have);
                return static_cast<std::size_t>(o - out);
            }
            pos += used;
        }
        // Skips what the joined steps already took from this block: with 1 byte held and a 2-byte
        // character, pos is 2 and i is 1.
        i = pos - have;
        d.have = 0;
    }
    while (i < n) {
        const std::size_t used = Utf16Step(d, in + i, n - i, o);
        if (used == 0) break;
        i += used;
    }
    // At most 3 bytes remain, as a step returns 0 only for a lone byte or for a high surrogate
    // with fewer than 4 bytes there; pending holds just that many.
    d.have = static_cast<std::uint8_t>(n - i);
    std::memcpy(d.pending, in + i, n - i);
    return static_cast<std::size_t>(o - out);
}

} // namespace

void TextDecoderInit(TextDecoder &d, TextEncoding e) {
    d.encoding = e;
    d.have = 0;
    if (e == TextEncoding::Cp1251 || e == TextEncoding::Koi8r) BuildSingleByteTable(d);
}

// The caller provides DecodedRoom(n) bytes at out, apart from in; the result is the number
// written.
std::size_t DecodeText(TextDecoder &d, const std::uint8_t *in, std::size_t n, std::uint8_t *out) {
    switch (d.encoding) {
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return DecodeUtf16(d, in, n, out);
    case TextEncoding::Cp1251:
    case TextEncoding::Koi8r:
        return DecodeSingle(d, in, n, out);
    default:
        std::memcpy(out, in, n);
        return n;
    }
}

// One U+FFFD, 3 bytes, however many bytes were held; a single-byte code page holds none and gets
// 0.
std::size_t DecodeTextEnd(TextDecoder &d, std::uint8_t *out) {
    if (d.have == 0) return 0;
    d.have = 0;
    return PutUtf8(Replacement, out);
}
