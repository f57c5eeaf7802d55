/*
 * Measures and draws text in stroked fonts, turning glyph points in quarter units into line
 * segments for the caller's sink. Registration keeps a bare pointer for each font number, so the
 * font data has to outlive its slot. Measuring and drawing share the rounding of ScaleQuarterAt,
 * and both pass over codes the font lacks, which therefore take no room.
 */
#include "ui/graphics/stroke_font.h"

#include <cstring>

namespace {
const StrokeFontData *registered[FontSlots] = {};

// Font numbers by kind, as the fonts are known by their internal names.
int NumberOfKind(const char *name) {
    if (std::strcmp(name, "TRIP") == 0) return TriplexFont;
    if (std::strcmp(name, "LITT") == 0) return SmallFont;
    if (std::strcmp(name, "SANS") == 0) return 3;
    if (std::strcmp(name, "GOTH") == 0) return 4;
    return -1;
}

// The advance of each code in quarter units, summed.
std::int64_t QuarterLength(const StrokeFontData &font, const std::string &text) {
    std::int64_t q = 0;
    for (char c : text)
        if (const StrokeGlyph *g = GlyphOf(font, static_cast<std::uint8_t>(c))) q += g->advance;
    return q;
}
} // namespace

int RegisterStrokeFont(const StrokeFontData *font) {
    if (!font || !font->name) return -1;
    int n = NumberOfKind(font->name);
    // Catches the -1 of an unknown name too, and keeps slot 0 empty.
    if (n < 1 || n >= FontSlots) return -1;
    // A later font of the same kind replaces the earlier one.
    registered[n] = font;
    return n;
}

const StrokeFontData *RegisteredFont(int number) {
    if (number < 1 || number >= FontSlots) return nullptr;
    return registered[number];
}

void ForgetRegisteredFonts() {
    for (auto &f : registered)
        f = nullptr;
}

const StrokeGlyph *GlyphOf(const StrokeFontData &font, std::uint8_t code) {
    if (code < font.firstCode || code > font.lastCode) return nullptr;
    return &font.glyphs[code - font.firstCode];
}

int ScaleQuarter(std::int64_t q, int size, std::int32_t num, std::int32_t den) {
    return ScaleQuarterAt(q, size, num, den, 1, 1);
}

int ScaleQuarterAt(std::int64_t q, int size, std::int32_t num, std::int32_t den,
                   std::int64_t scaleNum, std::int64_t scaleDen) {
    // Doubling both sides keeps d even, so d / 2 is an exact half: 5 / 2 becomes a = 10, d = 4, n
    // = 12 and gives 3. den and scaleDen must not be zero.
    const std::int64_t a = q * size * num * scaleNum * 2, d = std::int64_t(den) * scaleDen * 2;
    // Round half up, also for negative values (floor of a / d + 1/2).
    const std::int64_t n = a + d / 2;
    std::int64_t r = n / d;
    // Integer division cuts toward zero, so an inexact negative quotient is one too high: for -5 /
    // 3, n = -7 and d = 6 give -1, corrected to -2.
    if (n % d != 0 && ((n < 0) != (d < 0))) --r;
    return static_cast<int>(r);
}

int StrokeTextLength(const StrokeFontData &font, int size, const std::string &text) {
    return ScaleQuarter(QuarterLength(font, text), size, font.alongNum, font.alongDen);
}

int StrokeTextHeight(const StrokeFontData &font, int size) {
    return ScaleQuarter(font.lineHeight, size, font.acrossNum, font.acrossDen);
}

void DrawStrokeText(const StrokeFontData &font, int size, bool vertical, int x, int y,
                    const std::string &text, StrokeLineSink line, void *ctx) {
    DrawStrokeTextScaled(font, size, vertical, x, y, 1, 1, text, line, ctx);
}

void DrawStrokeTextScaled(const StrokeFontData &font, int size, bool vertical, int x, int y,
                          std::int64_t scaleNum, std::int64_t scaleDen, const std::string &text,
                          StrokeLineSink line, void *ctx) {
    auto along = [&](std::int64_t q) {
        return ScaleQuarterAt(q, size, font.alongNum, font.alongDen, scaleNum, scaleDen);
    };
    // Vertical text begins at y + length and runs up to y, so its whole length must be known
    // before the first glyph is drawn.
    const int length = vertical ? along(QuarterLength(font, text)) : 0;
    std::int64_t pen = 0; // quarter units along the text
    for (char ch : text) {
        const StrokeGlyph *g = GlyphOf(font, static_cast<std::uint8_t>(ch));
        if (!g) continue;
        // Each glyph starts on a whole pixel, so that a letter looks the same
        // wherever it stands.
        const int origin = along(pen);
        // The pen adds up unscaled units, so the rounding of one origin is not carried into the
        // next.
        pen += g->advance;
        bool haveLast = false;
        int lx = 0, ly = 0;
        const StrokePoint *p = font.points + g->firstPoint;
        for (std::uint16_t i = 0; i < g->pointCount; ++i, ++p) {
            if (p->x == PenUp) {
                // The polyline had one point if the entry before it is a PenUp or does not exist;
                // testing i < 2 first keeps p - 2 from reaching before the glyph's first point.
                if (haveLast && i > 0 && (p - 1)->x != PenUp && (i < 2 || (p - 2)->x == PenUp))
                    line(lx, ly, lx, ly, ctx); // a polyline of one point: a dot
                haveLast = false;
                continue;
            }
            const int a = origin + along(p->x);
            const int across =
                ScaleQuarterAt(p->y, size, font.acrossNum, font.acrossDen, scaleNum, scaleDen);
            int px, py;
            if (vertical) { // rotated counter-clockwise: along the text is upwards
                px = x + across;
                py = y + length - a;
            } else {
                px = x + a;
                py = y + across;
            }
            // The first point after a PenUp draws nothing and only sets where the next segment
            // starts.
            if (haveLast) line(lx, ly, px, py, ctx);
            lx = px;
            ly = py;
            haveLast = true;
        }
    }
}
