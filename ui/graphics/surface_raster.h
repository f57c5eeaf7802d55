// Drawing the screen's figures (filled bars, lines, stroked texts), given in
// the coordinates of the 640 x 350 screen, onto a picture of any size: one
// rasteriser for the screen itself and for every size a presenter shows.
#pragma once
#include <cstdint>
#include <string>

#include "ui/graphics/stroke_font.h"

// A rectangle, corners inclusive.
struct RasterRect {
    int x1, y1, x2, y2;
};

// Where the screen's points land on a picture: the screen point (baseX,
// baseY) at the picture's pixel (originX, originY), num / den picture pixels
// to a screen pixel, the same across and down.
struct SurfaceMapping {
    int baseX, baseY;
    std::int64_t num, den;
    int originX, originY;
};
constexpr SurfaceMapping SameSize{0, 0, 1, 1, 0, 0};

// A picture of colour numbers, row by row, and the part of it drawn on.
struct Raster {
    std::uint8_t *pixels;
    int width, height;
    RasterRect clip;
};

// The picture's pixels that screen pixel x covers start at MapX(x); a screen
// pixel's centre lies at CentreX(x).
int MapX(const SurfaceMapping &m, int x);
int MapY(const SurfaceMapping &m, int y);
int CentreX(const SurfaceMapping &m, int x);
int CentreY(const SurfaceMapping &m, int y);

// The picture's pixels that the screen rectangle r covers.
RasterRect MapRect(const SurfaceMapping &m, const RasterRect &r);

// Each figure is clipped to clip (screen coordinates) and to the raster's own clip.
void RasterBar(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
               const RasterRect &bar, std::uint8_t colour);
// A line one picture pixel thin between the centres of two screen pixels.
void RasterLine(const Raster &out, const SurfaceMapping &m, const RasterRect &clip, int x0, int y0,
                int x1, int y1, std::uint8_t colour);
// A text with its top-left corner at the screen point (x, y).
void RasterText(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
                const StrokeFontData &font, int size, bool vertical, int x, int y,
                const std::string &text, std::uint8_t colour);
