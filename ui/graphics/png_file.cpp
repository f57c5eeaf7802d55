/*
 * Writes pictures of colour numbers as palette PNG files and reads PNGs back as RGB, through
 * libpng's simplified API. WriteSurfacePng is WritePicturePng applied to the surface. The two
 * readers differ only in where the read begins; FinishReadRgb does the rest for both.
 */
#include "ui/graphics/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "ui/graphics/surface.h"
#include "ui/palette.h"

bool WriteSurfacePng(const std::string &path) {
    return WritePicturePng(path, &Surface.pixels[0][0], SurfaceWidth, SurfaceHeight);
}

bool WritePicturePng(const std::string &path, const std::uint8_t *pixels, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = PictureColourCount;
    std::uint8_t colours[PictureColourCount * 3];
    for (int c = 0; c < PictureColourCount; ++c) {
        colours[c * 3] = PictureRgb(static_cast<std::uint8_t>(c)).r;
        colours[c * 3 + 1] = PictureRgb(static_cast<std::uint8_t>(c)).g;
        colours[c * 3 + 2] = PictureRgb(static_cast<std::uint8_t>(c)).b;
    }
    // Encoded in memory first, so that a failure leaves no half-written file.
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size needed; the second one fills a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, width, colours)) return false;
    std::vector<std::uint8_t> data(size);
    if (!png_image_write_to_memory(&image, data.data(), &size, 0, pixels, width, colours))
        return false;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, size, f) == size;
    // The close comes first in the expression so that it runs even after a failed write; buffered
    // data may also fail only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

namespace {
// Expects an image whose read has begun. The format has to be set before the size is computed, as
// PNG_IMAGE_SIZE depends on it. On failure width and height keep their old values, but rgb has
// already been resized.
bool FinishReadRgb(png_image &image, int &width, int &height, std::vector<std::uint8_t> &rgb) {
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
} // namespace

bool ReadPngRgb(const std::string &path, int &width, int &height, std::vector<std::uint8_t> &rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    return FinishReadRgb(image, width, height, rgb);
}

bool ReadPngBytesRgb(const std::vector<unsigned char> &png, int &width, int &height,
                     std::vector<std::uint8_t> &rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    return FinishReadRgb(image, width, height, rgb);
}
