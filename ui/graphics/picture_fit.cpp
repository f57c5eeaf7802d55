#include "ui/graphics/picture_fit.h"

#include <algorithm>

#include "ui/graphics/surface.h"

PictureSize FitPicture(int roomWidth, int roomHeight) {
    int w = std::max(4, std::min(roomWidth, roomHeight * 4 / 3));
    w -= w % 4;
    int h = w * 3 / 4;
    return {w, h};
}

PictureSize TerminalPictureRoom(int widthPx, int heightPx, int cols, int rows) {
    if (cols > 0) widthPx = widthPx / cols * cols;
    if (rows > 1) heightPx = heightPx / rows * (rows - 1);
    return {widthPx, heightPx};
}

void ScaleSurface(PictureSize size, std::vector<std::uint8_t> &out) {
    out.resize(static_cast<std::size_t>(size.width) * size.height);
    // Source column of each target column, worked out once.
    std::vector<int> srcX(static_cast<std::size_t>(size.width));
    for (int x = 0; x < size.width; ++x)
        srcX[x] = x * SurfaceWidth / size.width;
    std::uint8_t *p = out.data();
    for (int y = 0; y < size.height; ++y) {
        const std::uint8_t *row = Surface.pixels[y * SurfaceHeight / size.height];
        for (int x = 0; x < size.width; ++x)
            *p++ = row[srcX[x]];
    }
}
