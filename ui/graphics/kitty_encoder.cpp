#include "ui/graphics/kitty_encoder.h"

#include <cstring>

#include "base/zlib_library.h"

const char KittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

namespace {
// The protocol takes at most 4096 bytes of base64 in one escape sequence.
constexpr std::size_t ChunkSize = 4096;

void AppendBase64(std::string &out, const unsigned char *data, std::size_t n) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t start = out.size();
    out.resize(start + (n + 2) / 3 * 4);
    char *o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v =
            std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
        *o++ = digits[v >> 18];
        *o++ = digits[(v >> 12) & 63];
        *o++ = digits[(v >> 6) & 63];
        *o++ = digits[v & 63];
    }
    if (i < n) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (i + 1 < n) v |= std::uint32_t(data[i + 1]) << 8;
        *o++ = digits[v >> 18];
        *o++ = digits[(v >> 12) & 63];
        *o++ = i + 1 < n ? digits[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

void PutBig32(std::vector<unsigned char> &out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// A PNG chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<unsigned char> &png, const ZlibLibrary &z, const char type[5],
              const unsigned char *data, std::size_t n) {
    PutBig32(png, static_cast<std::uint32_t>(n));
    const std::size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    if (n > 0) png.insert(png.end(), data, data + n);
    PutBig32(png, static_cast<std::uint32_t>(
                      z.crc32(0, png.data() + from, static_cast<uInt>(png.size() - from))));
}

// The picture as an indexed PNG; empty when zlib cannot pack it.
std::vector<unsigned char> IndexedPng(const ZlibLibrary &z, const std::vector<std::uint8_t> &pixels,
                                      int width, int height, const Rgb *palette, int colours) {
    const int depth = colours <= 16 ? 4 : 8;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t rowBytes = depth == 4 ? (w + 1) / 2 : w;
    // Each row behind filter type 0 (none): the picture is runs of a few
    // colours, which deflate finds as they are.
    std::vector<unsigned char> raw((rowBytes + 1) * static_cast<std::size_t>(height));
    unsigned char *o = raw.data();
    const std::uint8_t *p = pixels.data();
    const auto index = [colours](std::uint8_t v) { return v < colours ? v : std::uint8_t(0); };
    for (int y = 0; y < height; ++y, p += w) {
        *o++ = 0;
        if (depth == 8) {
            for (std::size_t x = 0; x < w; ++x)
                *o++ = index(p[x]);
        } else {
            std::size_t x = 0;
            for (; x + 2 <= w; x += 2)
                *o++ = static_cast<unsigned char>(index(p[x]) << 4 | index(p[x + 1]));
            if (x < w) *o++ = static_cast<unsigned char>(index(p[x]) << 4);
        }
    }
    uLongf packedSize = z.compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    // Measured on a page turn at 1600 x 1000: at 4 bits a pixel level 3
    // costs hardly more than the fastest and packs the page to 42 KB (74 at
    // level 1); at 8 bits (anti-aliased type) level 4, the first that looks
    // for longer matches, packs it to 47 KB instead of 96 for 0.4 ms more.
    const int level = depth == 4 ? 3 : 4;
    if (z.compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                    level) != Z_OK)
        return {};

    std::vector<unsigned char> png;
    png.reserve(packedSize + 3 * static_cast<std::size_t>(colours) + 64);
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.insert(png.end(), signature, signature + sizeof signature);
    std::vector<unsigned char> header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    // Bit depth, colour type 3 (indexed), deflate, filters of method 0, no interlace.
    const unsigned char rest[] = {static_cast<unsigned char>(depth), 3, 0, 0, 0};
    header.insert(header.end(), rest, rest + sizeof rest);
    PutChunk(png, z, "IHDR", header.data(), header.size());
    std::vector<unsigned char> plte;
    for (int i = 0; i < colours; ++i) {
        plte.push_back(palette[i].r);
        plte.push_back(palette[i].g);
        plte.push_back(palette[i].b);
    }
    PutChunk(png, z, "PLTE", plte.data(), plte.size());
    PutChunk(png, z, "IDAT", packed.data(), packedSize);
    PutChunk(png, z, "IEND", nullptr, 0);
    return png;
}

std::vector<unsigned char> Rgb24(const std::vector<std::uint8_t> &pixels, std::size_t count,
                                 const Rgb *palette, int colours) {
    std::vector<unsigned char> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const Rgb &c = palette[pixels[i] < colours ? pixels[i] : 0];
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    return rgb;
}
} // namespace

std::string EncodeKittyIndexed(const std::vector<std::uint8_t> &pixels, int width, int height,
                               const Rgb *palette, int colours) {
    if (colours < 1) colours = 1;
    if (colours > 256) colours = 256;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const ZlibLibrary *z = Zlib();
    std::vector<unsigned char> data;
    if (z) data = IndexedPng(*z, pixels, width, height, palette, colours);
    const bool png = !data.empty();
    if (!png) data = Rgb24(pixels, count, palette, colours);
    std::string b64;
    b64.reserve((data.size() + 2) / 3 * 4);
    AppendBase64(b64, data.data(), data.size());

    // A PNG tells its own size; raw RGB needs it in the keys.
    const std::string keys = png ? "a=T,t=d,f=100,i=1,p=1,q=2,C=1,"
                                 : "a=T,t=d,f=24,i=1,p=1,q=2,C=1,s=" + std::to_string(width) +
                                       ",v=" + std::to_string(height) + ",";
    std::string out;
    out.reserve(b64.size() + (b64.size() / ChunkSize + 1) * 12 + keys.size());
    std::size_t at = 0;
    do {
        out += "\x1b_G";
        if (at == 0) out += keys;
        out += at + ChunkSize < b64.size() ? "m=1;" : "m=0;";
        out.append(b64, at, ChunkSize);
        out += "\x1b\\";
        at += ChunkSize;
    } while (at < b64.size());
    return out;
}

std::string EncodeKitty(const std::vector<std::uint8_t> &pixels, int width, int height) {
    const int colours = PictureColoursUsed(pixels.data(), static_cast<std::size_t>(width) * height);
    return EncodeKittyIndexed(pixels, width, height, PicturePalette.colours, colours);
}
