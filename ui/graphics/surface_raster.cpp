/*
 * Draws bars, lines, stroked text and type into a picture of colour numbers, with a SurfaceMapping
 * taking screen coordinates to picture pixels. The drawing functions get from Effective the pixels
 * they may touch, and the inner loops write only within that rectangle. Bars map by their edges so
 * that neighbours meet exactly; lines and stroked text map by pixel centres and are plotted one
 * pixel thin. Type comes as coverage from a glyph source and is mixed in by BlendType; RasterType
 * returns false when the source cannot serve, leaving the caller to stroke the text.
 */
#include "ui/graphics/surface_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/rounding.h"
#include "base/text_cells.h"
#include "base/utf8.h"
#include "ui/palette.h"

namespace {
// C++ division rounds towards zero, which would fold coordinates on both sides of the base onto
// the same pixel. -3 / 2 gives -1 there and -2 here.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

// With both ends within 2^28 of zero, the differences PlotLine takes between them, and their
// doubling, still fit an int.
int Clamp(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 28), 1 << 28));
}

// The raster's pixels inside both the raster's clip and the mapped clip.
RasterRect Effective(const Raster &out, const SurfaceMapping &m, const RasterRect &clip) {
    // The raster's width and height count as well, because the writers index pixels by this
    // rectangle without a further check. It may come out empty, with x1 > x2 or y1 > y2.
    const RasterRect c = MapRect(m, clip);
    return {std::max({c.x1, out.clip.x1, 0}), std::max({c.y1, out.clip.y1, 0}),
            std::min({c.x2, out.clip.x2, out.width - 1}),
            std::min({c.y2, out.clip.y2, out.height - 1})};
}

struct LineContext {
    const Raster *out;
    RasterRect clip;
    std::uint8_t colour;
};

// A line in picture pixels, clipped pixel by pixel.
void PlotLine(int x0, int y0, int x1, int y1, void *ctx) {
    const auto &l = *static_cast<const LineContext *>(ctx);
    const RasterRect &c = l.clip;
    // Lines wholly outside the clip rectangle are dropped at once.
    if (std::max(x0, x1) < c.x1 || std::min(x0, x1) > c.x2 || std::max(y0, y1) < c.y1 ||
        std::min(y0, y1) > c.y2)
        return;
    // Bresenham's walk with dy held negative, so one error term serves all directions. From (0, 0)
    // to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1). Parts
    // outside the clip are walked too, so the time goes by the line's full length.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const int w = l.out->width;
    for (;;) {
        if (x0 >= c.x1 && x0 <= c.x2 && y0 >= c.y1 && y0 <= c.y2)
            l.out->pixels[static_cast<std::size_t>(y0) * w + x0] = l.colour;
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}
} // namespace

int MapX(const SurfaceMapping &m, int x) {
    return Clamp(m.originX + FloorDiv((std::int64_t(x) - m.baseX) * m.num, m.den));
}
int MapY(const SurfaceMapping &m, int y) {
    return Clamp(m.originY + FloorDiv((std::int64_t(y) - m.baseY) * m.num, m.den));
}
// Doubling the offset and adding 1 aims at the middle of the screen pixel without fractions. At
// three times the size pixel 1 covers 3..5 and gives 3 * 3 / 2 = 4; at 1 / 1 the result is x
// itself.
int CentreX(const SurfaceMapping &m, int x) {
    return Clamp(m.originX + FloorDiv((2 * (std::int64_t(x) - m.baseX) + 1) * m.num, 2 * m.den));
}
int CentreY(const SurfaceMapping &m, int y) {
    return Clamp(m.originY + FloorDiv((2 * (std::int64_t(y) - m.baseY) + 1) * m.num, 2 * m.den));
}

// The far edge is the start of the next screen pixel less one, so adjoining rectangles neither
// overlap nor leave a gap. At 3 / 2 columns 0..1 become 0..2 and column 2 becomes 3..3. Scaled
// down, a thin rectangle can vanish.
RasterRect MapRect(const SurfaceMapping &m, const RasterRect &r) {
    return {MapX(m, r.x1), MapY(m, r.y1), MapX(m, r.x2 + 1) - 1, MapY(m, r.y2 + 1) - 1};
}

void RasterBar(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
               const RasterRect &bar, std::uint8_t colour) {
    const RasterRect c = Effective(out, m, clip), b = MapRect(m, bar);
    const int x1 = std::max(b.x1, c.x1), x2 = std::min(b.x2, c.x2);
    const int y1 = std::max(b.y1, c.y1), y2 = std::min(b.y2, c.y2);
    // A negative width would become a huge length in memset. Reversed rows need no test, as the
    // loop then does not run.
    if (x1 > x2) return;
    for (int y = y1; y <= y2; ++y)
        std::memset(out.pixels + static_cast<std::size_t>(y) * out.width + x1, colour,
                    static_cast<std::size_t>(x2 - x1 + 1));
}

void RasterLine(const Raster &out, const SurfaceMapping &m, const RasterRect &clip, int x0, int y0,
                int x1, int y1, std::uint8_t colour) {
    LineContext l{&out, Effective(out, m, clip), colour};
    PlotLine(CentreX(m, x0), CentreY(m, y0), CentreX(m, x1), CentreY(m, y1), &l);
}

void RasterText(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
                const StrokeFontData &font, int size, bool vertical, int x, int y,
                const std::string &text, std::uint8_t colour) {
    LineContext l{&out, Effective(out, m, clip), colour};
    if (l.clip.x1 > l.clip.x2 || l.clip.y1 > l.clip.y2) return;
    // The start is mapped here and the scale passed on, so the strokes are worked out at the
    // picture's size rather than drawn small and enlarged.
    DrawStrokeTextScaled(font, size, vertical, CentreX(m, x), CentreY(m, y), m.num, m.den, text,
                         PlotLine, &l);
}

namespace {
// One coverage value into a pixel: black type on white paper (or on a grey
// of type already there) takes the level, any other pair ink or nothing.
void BlendType(std::uint8_t &pixel, std::uint8_t alpha, std::uint8_t colour) {
    // Rounds coverage to the nearest level; 255 gives exactly TypeLevels - 1, which is plain ink.
    const int level = (alpha * (TypeLevels - 1) + 127) / 255;
    if (level == 0) return;
    if (level == TypeLevels - 1) {
        pixel = colour;
        return;
    }
    if (colour == 0 && pixel == 15) {
        pixel = TypeGrey(level);
    } else if (colour == 0 && pixel >= FirstTypeGrey && pixel < PictureColourCount) {
        // Reads the level back from a grey's number: FirstTypeGrey counts as TypeLevels - 2, the
        // next number as one less. Taking the larger level means overlapping glyphs never lighten
        // each other.
        const int had = FirstTypeGrey + TypeLevels - 2 - pixel;
        pixel = TypeGrey(std::max(had, level));
    } else if (2 * level >= TypeLevels) {
        pixel = colour;
    }
}

void PutGlyph(const Raster &out, const RasterRect &c, const GlyphCoverage &g, int x, int y,
              std::uint8_t colour) {
    const int x1 = std::max(x, c.x1), x2 = std::min(x + g.width - 1, c.x2);
    const int y1 = std::max(y, c.y1), y2 = std::min(y + g.height - 1, c.y2);
    for (int py = y1; py <= y2; ++py) {
        // Coverage is indexed from the glyph's own corner, so clipping skips its hidden part: a
        // glyph at x = -3 clipped at 0 starts with its column 3.
        const std::uint8_t *a = g.alpha + static_cast<std::size_t>(py - y) * g.pitch;
        std::uint8_t *row = out.pixels + static_cast<std::size_t>(py) * out.width;
        for (int px = x1; px <= x2; ++px)
            if (a[px - x]) BlendType(row[px], a[px - x], colour);
    }
}

// A character no font has: an empty box in its cells.
void PutMissing(const Raster &out, const RasterRect &c, int x1, int y1, int x2, int y2,
                std::uint8_t colour) {
    LineContext l{&out, c, colour};
    PlotLine(x1, y1, x2, y1, &l);
    PlotLine(x2, y1, x2, y2, &l);
    PlotLine(x2, y2, x1, y2, &l);
    PlotLine(x1, y2, x1, y1, &l);
}
} // namespace

// False is returned only before anything is drawn, so the caller can stroke the text instead
// without drawing it twice. A line wholly clipped away returns true, as there is nothing left to
// do.
bool RasterType(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
                const TypeGlyphSource &source, int x, int y, int cellWidth64, int lineHeight,
                const std::string &utf8, std::uint8_t colour) {
    const double scale = static_cast<double>(m.num) / static_cast<double>(m.den);
    const double cell = cellWidth64 / 64.0 * scale, line = lineHeight * scale;
    int em = 0, baseline = 0;
    if (!source.fit || !source.glyph || !source.fit(cell, line, em, baseline)) return false;
    const RasterRect c = Effective(out, m, clip);
    if (c.x1 > c.x2 || c.y1 > c.y2) return true;
    const double left = m.originX + (x - m.baseX) * scale;
    const int top = static_cast<int>(std::floor(m.originY + (y - m.baseY) * scale));
    const int base = top + baseline;
    // Static so that its storage is reused from line to line; calls must therefore not overlap.
    static std::vector<PlacedGlyph> placed;
    placed.clear();
    // Shaped text is placed as a whole, with p.x counted from the line's left edge and rise
    // upwards from the baseline. If shaping fails, the characters are set one by one on the grid
    // below.
    if (source.shape && source.shape(utf8, em, cell, placed)) {
        for (const PlacedGlyph &p : placed)
            if (p.coverage.width > 0)
                PutGlyph(out, c, p.coverage,
                         static_cast<int>(RoundToLong(left)) + p.x + p.coverage.left,
                         base - p.rise - p.coverage.top, colour);
        return true;
    }
    std::size_t pos = 0;
    int col = 0;
    // The cells of the character a mark joins.
    int lastX = 0, lastWidth = 0;
    bool any = false;
    while (pos < utf8.size()) {
        char32_t cp = '?';
        if (!Utf8Next(utf8, pos, cp)) cp = 0xFFFD;
        const int cells = CharCells(cp);
        GlyphCoverage g{};
        if (cells == 0) {
            // A mark takes no cells and is centred over the character before it; with none before
            // it on the line, it is dropped.
            if (any && source.glyph(cp, em, g) && g.width > 0)
                PutGlyph(out, c, g, lastX + (lastWidth - g.width) / 2, base - g.top, colour);
            continue;
        }
        // Both edges are rounded from the line's start, so errors do not add up. Cells 7.4 wide
        // from 0 have edges at 0, 7, 15 and 22, and adjoining cells share an edge.
        const int from = static_cast<int>(RoundToLong(left + col * cell));
        const int to = static_cast<int>(RoundToLong(left + (col + cells) * cell));
        col += cells;
        any = true;
        // Noted before the test for a space, so a mark that follows a space is centred on that
        // space.
        lastX = from;
        lastWidth = to - from;
        if (cp == ' ') continue;
        if (!source.glyph(cp, em, g)) {
            // The box stops short of its cells on both sides, so two missing characters in a row
            // do not touch.
            PutMissing(out, c, from + 1, base - em * 7 / 10, to - 2, base, colour);
            continue;
        }
        // The glyph's advance centred in its cells: a fallback font's glyph
        // wider or narrower than the grid stays in its place on it.
        const int pen = from + (lastWidth - g.advance) / 2;
        PutGlyph(out, c, g, pen + g.left, base - g.top, colour);
    }
    return true;
}
