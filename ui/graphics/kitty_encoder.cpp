#include "ui/graphics/kitty_encoder.h"

#include "base/zlib_library.h"
#include "ui/palette.h"

const char KittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

namespace {
// The protocol takes at most 4096 bytes of base64 in one escape sequence.
constexpr std::size_t ChunkSize = 4096;

void AppendBase64(std::string &out, const unsigned char *data, std::size_t n) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v =
            std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i < n) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (i + 1 < n) v |= std::uint32_t(data[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}
} // namespace

std::string EncodeKitty(const std::vector<std::uint8_t> &pixels, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<unsigned char> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const Rgb &c = PictureRgb(pixels[i]);
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    const ZlibLibrary *z = Zlib();
    uLongf packedSize = z ? z->compressBound(static_cast<uLong>(rgb.size())) : 0;
    std::vector<unsigned char> packed(packedSize);
    // The fastest level: a page is mostly runs of one colour.
    const bool deflated = z && z->compress2(packed.data(), &packedSize, rgb.data(),
                                            static_cast<uLong>(rgb.size()), Z_BEST_SPEED) == Z_OK;
    const unsigned char *data = deflated ? packed.data() : rgb.data();
    const std::size_t size = deflated ? packedSize : rgb.size();
    std::string b64;
    b64.reserve(size / 3 * 4 + 4);
    AppendBase64(b64, data, size);

    const std::string keys = "a=T,f=24,i=1,p=1,q=2,C=1,s=" + std::to_string(width) +
                             ",v=" + std::to_string(height) + (deflated ? ",o=z," : ",");
    std::string out;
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
