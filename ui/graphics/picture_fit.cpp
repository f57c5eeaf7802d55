/*
 * Works out in whole numbers how the screen is scaled and centred in a picture.
 */
#include "ui/graphics/picture_fit.h"

#include <algorithm>

#include "ui/graphics/surface.h"

SurfaceMapping FitScreen(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The narrower of the two scales, as an exact fraction.
    const bool byWidth = std::int64_t(width) * SurfaceHeight <= std::int64_t(height) * SurfaceWidth;
    // For 800 x 600 the width decides: the scale is 800/640, the screen 800 x 437, and 81 rows
    // stay free above it.
    const std::int64_t num = byWidth ? width : height, den = byWidth ? SurfaceWidth : SurfaceHeight;
    const int w = static_cast<int>(SurfaceWidth * num / den);
    const int h = static_cast<int>(SurfaceHeight * num / den);
    return {0, 0, num, den, (width - w) / 2, (height - h) / 2};
}

RasterRect ScreenInPicture(int width, int height) {
    return MapRect(FitScreen(width, height), {0, 0, SurfaceWidth - 1, SurfaceHeight - 1});
}

PictureSize TerminalPictureRoom(int widthPx, int heightPx, int cols, int rows) {
    if (cols > 0) widthPx = widthPx / cols * cols;
    // Dividing first drops the odd pixels: 405 pixels in 25 rows are 16 each, and 24 rows give
    // 384.
    if (rows > 1) heightPx = heightPx / rows * (rows - 1);
    return {widthPx, heightPx};
}
