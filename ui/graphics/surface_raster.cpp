/*
 * Maps screen coordinates onto a picture in whole-number arithmetic and writes colour bytes into
 * it. Bars are mapped by their edges, while lines and texts start from pixel centres and end up in
 * PlotLine, one picture pixel thin. Effective works out the clip for all of them and also keeps
 * writes inside the picture.
 */
#include "ui/graphics/surface_raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Rounds down below zero too, where plain division rounds towards zero: -3 by 2 gives -2, not -1.
// Otherwise pixels on either side of the base point would fall together.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

// At 2^28 the difference of two results, doubled as in PlotLine, still fits a 32-bit int.
int Clamp(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 28), 1 << 28));
}

// The raster's pixels inside both the raster's clip and the mapped clip.
RasterRect Effective(const Raster &out, const SurfaceMapping &m, const RasterRect &clip) {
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
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const int w = l.out->width;
    for (;;) {
        if (x0 >= c.x1 && x0 <= c.x2 && y0 >= c.y1 && y0 <= c.y2)
            l.out->pixels[static_cast<std::size_t>(y0) * w + x0] = l.colour;
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the error from before this step, so both can move the point, which gives
        // a diagonal step: (0, 0) to (2, 1) sets (0, 0), (1, 1) and (2, 1).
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
// With base and origin 0, scale 1 / 1 gives x itself; at 2 / 1, screen pixel 3 covers 6..7 and its
// centre lands on 7.
int CentreX(const SurfaceMapping &m, int x) {
    return Clamp(m.originX + FloorDiv((2 * (std::int64_t(x) - m.baseX) + 1) * m.num, 2 * m.den));
}
int CentreY(const SurfaceMapping &m, int y) {
    return Clamp(m.originY + FloorDiv((2 * (std::int64_t(y) - m.baseY) + 1) * m.num, 2 * m.den));
}

RasterRect MapRect(const SurfaceMapping &m, const RasterRect &r) {
    // The far edge is one short of where the next screen pixel starts, so neighbouring bars meet
    // without gap or overlap. In a smaller picture a bar can vanish: at 1 / 2, column 0 maps to
    // 0..-1.
    return {MapX(m, r.x1), MapY(m, r.y1), MapX(m, r.x2 + 1) - 1, MapY(m, r.y2 + 1) - 1};
}

void RasterBar(const Raster &out, const SurfaceMapping &m, const RasterRect &clip,
               const RasterRect &bar, std::uint8_t colour) {
    const RasterRect c = Effective(out, m, clip), b = MapRect(m, bar);
    const int x1 = std::max(b.x1, c.x1), x2 = std::min(b.x2, c.x2);
    const int y1 = std::max(b.y1, c.y1), y2 = std::min(b.y2, c.y2);
    // Crossed columns would turn into a huge memset length; crossed rows just skip the loop.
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
    DrawStrokeTextScaled(font, size, vertical, CentreX(m, x), CentreY(m, y), m.num, m.den, text,
                         PlotLine, &l);
}
