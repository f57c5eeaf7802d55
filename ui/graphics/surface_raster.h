// Drawing the screen's figures (filled bars, lines, stroked texts), given in
// the coordinates of the 640 x 350 screen, onto a picture of any size: one
// rasteriser for the screen itself and for every size a presenter shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// Type: text set in the glyphs of fonts, which the layer that has them
// gives through a glyph source, on a grid of cells (a wide character takes
// two, a mark that joins a character none: it stands over that character).
// Glyphs are coverage maps; their edges are drawn in TypeLevels levels
// (ui/palette.h) where black type lies on white paper, else cut at half.
struct GlyphCoverage {
    const std::uint8_t *alpha; // rows of pitch bytes, 0 (none) to 255 (ink)
    int width, height, pitch;
    int left, top; // the bitmap's corner from the pen on the baseline (top: rows above it)
    int advance;   // pixels the glyph takes along the line
};
// A glyph where a layout that shapes a line put it: its origin x picture
// pixels from the line's left edge, rise above the baseline.
struct PlacedGlyph {
    GlyphCoverage coverage;
    int x, rise;
};
struct TypeGlyphSource {
    // The size of type (pixels to the em) that fits cells of cellWidth x
    // lineHeight picture pixels, and where its baseline lies below a line's
    // top; false when there are no fonts to set it in.
    bool (*fit)(double cellWidth, double lineHeight, int &emPixels, int &baseline);
    // The glyph of a character at that size; false when no font has it.
    bool (*glyph)(char32_t cp, int emPixels, GlyphCoverage &out);
    // A line whose letters join, reorder or run right to left, laid out
    // whole on cells cellWidth pixels wide; false (nothing placed) for a
    // line that is set a character at a time. May be nullptr.
    bool (*shape)(const std::string &utf8, int emPixels, double cellWidth,
                  std::vector<PlacedGlyph> &out);
};

// A line of type with its top-left corner at the screen point (x, y), each
// cell cellWidth64 / 64 screen pixels wide, the line lineHeight high. False
// (nothing drawn) when the source cannot set type.
bool RasterType(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
                const TypeGlyphSource &source, int x, int y, int cellWidth64, int lineHeight,
                const std::string &utf8, std::uint8_t colour);
