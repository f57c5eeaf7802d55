/*
 * Turns drawing calls into figures in screen coordinates, each holding the clip, colour and font
 * it was drawn with. Keep draws a figure at once into Surface.pixels and adds it to a list;
 * RenderSurface replays that list, oldest first, at whatever size it is given. Both go through
 * Draw and differ only in the raster and mapping they hand it. StartGraphics must succeed first,
 * since the drawing calls ask Ready and otherwise only record GraphicsNotStarted.
 * Surface.generation rises with a kept figure, a start, or a change of zoom or glyph source, so
 * comparing it shows whether the picture may have changed.
 */
#include "ui/graphics/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/text_cells.h"
#include "base/utf8.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/stroke_font.h"

// Zeroed, so before the first successful StartGraphics the screen reads as black and drawing calls
// are refused.
SurfaceState Surface = {};

namespace {
// A figure copies what it needs from here when it is drawn, so a later change of style leaves
// earlier figures as they were.
struct Style {
    int vx1, vy1, vx2, vy2; // viewport, screen coordinates
    bool clip;
    int colour;
    int fillPattern, fillColour;
    int cpx, cpy; // current point, viewport-relative
    int font, direction, size;
};
Style style;
// A failure stays here until GraphicsResult reads it, a later failure replaces it or a start
// succeeds. Other successful calls do not clear it, so a run of calls can be checked once at its
// end.
int lastResult = GraphicsOk;
bool driverRegistered = false;

// A figure as drawn, in screen coordinates, with the clip it was drawn
// under and the screen pixels it can touch (box).
enum class FigureKind : std::uint8_t { Bar, Line, Text, Type };
// Carries all that drawing it again needs, without looking at the style. font is a bare pointer,
// so the font data must outlive the figure. For type, text is the CP866 form used for strokes and
// utf8 the form set from the glyph source.
struct Figure {
    FigureKind kind;
    RasterRect clip, box;
    int x0, y0, x1, y1; // bar corners, line ends, the text's corner
    std::uint8_t colour;
    const StrokeFontData *font;
    int size;
    bool vertical;
    std::string text;
    // Type: the text in Unicode, its grid, and where the underline lies
    // (y1, its ends for the stroked form x1 and for type the cells in size).
    std::string utf8 = {};
    bool strokedAtOwnSize = false;
    int cellWidth64 = 0, lineHeight = 0;
    int underlinedCells = 0;
};
// Oldest first: replaying in this order puts later figures over earlier ones, as they were drawn
// on the screen.
std::vector<Figure> figures;
const TypeGlyphSource *typeSource = nullptr;
SurfaceZoom zoom = {false, {0, 0, 0, 0}, 0, 0, 0};
// Only remembered for callers that ask; RenderSurface goes by the size passed to it.
int outputWidth = SurfaceWidth, outputHeight = SurfaceHeight;

constexpr RasterRect WholeScreen{0, 0, SurfaceWidth - 1, SurfaceHeight - 1};

void Fail(int code) {
    lastResult = code;
}

bool Ready() {
    if (Surface.started) return true;
    Fail(GraphicsNotStarted);
    return false;
}

void ResetStyle() {
    // The values go by position, so they must follow the order of the fields of Style.
    style = Style{0, 0, SurfaceWidth - 1, SurfaceHeight - 1, true, 15, SolidFill, 15,
                  0, 0, SmallFont,        HorizontalText,    4};
}

// The clip rectangle in screen coordinates.
RasterRect ClipRect() {
    // With clipping off the screen's own edges still bound the drawing.
    if (!style.clip) return WholeScreen;
    return {std::max(style.vx1, 0), std::max(style.vy1, 0), std::min(style.vx2, SurfaceWidth - 1),
            std::min(style.vy2, SurfaceHeight - 1)};
}

RasterRect Intersect(const RasterRect &a, const RasterRect &b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}
bool Empty(const RasterRect &r) {
    return r.x1 > r.x2 || r.y1 > r.y2;
}
bool Inside(const RasterRect &a, const RasterRect &b) {
    return a.x1 >= b.x1 && a.y1 >= b.y1 && a.x2 <= b.x2 && a.y2 <= b.y2;
}

const Raster &ScreenRaster() {
    static const Raster r{&Surface.pixels[0][0], SurfaceWidth, SurfaceHeight, WholeScreen};
    return r;
}

// Chooses between type and strokes. Strokes are used at the screen's own size when the figure asks
// for them, and also when there is no source or RasterType returns false, which it does before
// drawing anything. The underline follows the form chosen, because the two forms differ in width.
void DrawTypeFigure(const Raster &out, const SurfaceMapping &m, const Figure &f) {
    const bool ownSize = m.num == m.den;
    if (!(ownSize && f.strokedAtOwnSize) && typeSource &&
        RasterType(out, m, f.clip, *typeSource, f.x0, f.y0, f.cellWidth64, f.lineHeight, f.utf8,
                   f.colour)) {
        // The width is rounded up to whole pixels: 3 cells of 500/64 give (1500 + 63) / 64 = 24,
        // so the line ends at x0 + 23.
        if (f.underlinedCells > 0)
            RasterLine(out, m, f.clip, f.x0, f.y1,
                       f.x0 + (f.underlinedCells * f.cellWidth64 + 63) / 64 - 1, f.y1, f.colour);
        return;
    }
    RasterText(out, m, f.clip, *f.font, f.size, false, f.x0, f.y0, f.text, f.colour);
    // DrawType sets x1 to x0 - 1 when nothing is underlined, and this test then skips the line.
    if (f.x1 >= f.x0) RasterLine(out, m, f.clip, f.x0, f.y1, f.x1, f.y1, f.colour);
}

void Draw(const Raster &out, const SurfaceMapping &m, const Figure &f) {
    switch (f.kind) {
    case FigureKind::Bar:
        RasterBar(out, m, f.clip, {f.x0, f.y0, f.x1, f.y1}, f.colour);
        break;
    case FigureKind::Line:
        RasterLine(out, m, f.clip, f.x0, f.y0, f.x1, f.y1, f.colour);
        break;
    case FigureKind::Text:
        RasterText(out, m, f.clip, *f.font, f.size, f.vertical, f.x0, f.y0, f.text, f.colour);
        break;
    case FigureKind::Type:
        DrawTypeFigure(out, m, f);
        break;
    }
}

// Draws a figure on the screen and keeps it; a bar makes the figures it
// covers wholly no longer worth keeping.
void Keep(Figure f) {
    // The box shrinks to its visible part, so the test for covered figures ignores what the clip
    // hid. A figure with nothing visible is neither kept nor counted as a change.
    f.box = Intersect(f.box, f.clip);
    if (Empty(f.box)) return;
    Draw(ScreenRaster(), SameSize, f);
    // Keeps the list from growing with each repaint of the same area. It must run before the push
    // below, as a bar's box lies inside itself and the bar would be erased too.
    if (f.kind == FigureKind::Bar)
        std::erase_if(figures, [&](const Figure &old) { return Inside(old.box, f.box); });
    figures.push_back(std::move(f));
    ++Surface.generation;
}

// The screen pixels a text's strokes reach. Drawn larger, a stroke may land
// a picture pixel beyond them; a bar over the box still hides the text.
struct TextBox {
    RasterRect box;
    bool any;
};
// A stroke sink that draws nothing and only collects the extent. The first stroke replaces the
// placeholder box; otherwise its corner (0, 0) would count as part of the text.
void Widen(int x0, int y0, int x1, int y1, void *ctx) {
    auto &b = *static_cast<TextBox *>(ctx);
    if (!b.any) b.box = {x0, y0, x0, y0};
    b.any = true;
    b.box = {std::min({b.box.x1, x0, x1}), std::min({b.box.y1, y0, y1}),
             std::max({b.box.x2, x0, x1}), std::max({b.box.y2, y0, y1})};
}

const StrokeFontData *StyleFont() {
    return RegisteredFont(style.font);
}

// Runs the strokes twice: here through Widen to learn the box, then in Keep to draw them. A text
// without strokes, such as spaces, leaves any false and no figure is kept.
void DrawTextScreen(int sx, int sy, const std::string &text) {
    const StrokeFontData *font = StyleFont();
    if (!font) return Fail(GraphicsInvalidFont);
    const bool vertical = style.direction == VerticalText;
    TextBox b{{0, 0, -1, -1}, false};
    DrawStrokeText(*font, style.size, vertical, sx, sy, text, Widen, &b);
    if (!b.any) return;
    Keep({FigureKind::Text, ClipRect(), b.box, sx, sy, 0, 0,
          static_cast<std::uint8_t>(style.colour), font, style.size, vertical, text});
}
} // namespace

// A running session is closed before the arguments are checked, so a refused restart leaves
// graphics off. The pixels and the list are cleared together, because the list must describe what
// the pixels show.
void StartGraphics(std::int16_t driver, std::int16_t mode, const std::string &) {
    if (Surface.started) CloseGraphics();
    if (driver != EgaDriver) return Fail(GraphicsInvalidDriver);
    if (mode != EgaHiMode) return Fail(GraphicsInvalidMode);
    if (!GraphicsDriverRegistered()) return Fail(GraphicsNoDriver);
    std::memset(Surface.pixels, 0, sizeof Surface.pixels);
    figures.clear();
    zoom.on = false;
    ++Surface.generation;
    ResetStyle();
    Surface.started = true;
    lastResult = GraphicsOk;
}

// Only the flag drops. The pixels and figures stay until the next successful start, so
// RenderSurface can still draw the last picture.
void CloseGraphics() {
    if (!Surface.started) return;
    Surface.started = false;
}

void SetGraphicsDriverRegistered(bool registered) {
    driverRegistered = registered;
}

bool GraphicsDriverRegistered() {
    return driverRegistered;
}

bool GraphicsStarted() {
    return Surface.started;
}

int GraphicsResult() {
    int r = lastResult;
    lastResult = GraphicsOk;
    return r;
}

int GreatestX() {
    return SurfaceWidth - 1;
}
int GreatestY() {
    return SurfaceHeight - 1;
}

// A refused rectangle leaves the old viewport and current point in place; an accepted one moves
// the point to its top-left corner.
void SetViewport(int x1, int y1, int x2, int y2, bool clip) {
    if (!Ready()) return;
    if (x1 < 0 || y1 < 0 || x2 > GreatestX() || y2 > GreatestY() || x1 > x2 || y1 > y2)
        return Fail(GraphicsError);
    style.vx1 = x1;
    style.vy1 = y1;
    style.vx2 = x2;
    style.vy2 = y2;
    style.clip = clip;
    style.cpx = 0;
    style.cpy = 0;
}

void SetFillStyle(int pattern, int colour) {
    if (!Ready()) return;
    if ((pattern != EmptyFill && pattern != SolidFill) || colour < 0 || colour > 15)
        return Fail(GraphicsError);
    style.fillPattern = pattern;
    style.fillColour = colour;
}

void FilledBar(int x1, int y1, int x2, int y2) {
    if (!Ready()) return;
    // The corners are put in order first, because Keep takes a reversed box for an empty one. With
    // the viewport at (100, 50), corners (30, 20) and (10, 5) become columns 110..130 and rows
    // 55..70.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const RasterRect bar{x1 + style.vx1, y1 + style.vy1, x2 + style.vx1, y2 + style.vy1};
    // The empty pattern fills with the background, which is colour 0.
    auto c = static_cast<std::uint8_t>(style.fillPattern == EmptyFill ? 0 : style.fillColour);
    Keep({FigureKind::Bar, ClipRect(), bar, bar.x1, bar.y1, bar.x2, bar.y2, c, nullptr, 0, false,
          std::string()});
}

void SetColour(int colour) {
    if (!Ready()) return;
    if (colour < 0 || colour > 15) return Fail(GraphicsError);
    style.colour = colour;
}

int CurrentColour() {
    return style.colour;
}

void MoveTo(int x, int y) {
    style.cpx = x;
    style.cpy = y;
}

void MoveRelative(int dx, int dy) {
    style.cpx += dx;
    style.cpy += dy;
}

int CurrentX() {
    return style.cpx;
}
int CurrentY() {
    return style.cpy;
}

void SetTextStyle(int font, int direction, int size) {
    if (!Ready()) return;
    if (!RegisteredFont(font)) return Fail(GraphicsInvalidFont);
    if ((direction != HorizontalText && direction != VerticalText) || size < 1 || size > 10)
        return Fail(GraphicsError);
    style.font = font;
    style.direction = direction;
    style.size = size;
}

void DrawText(const std::string &text) {
    if (!Ready()) return;
    DrawTextScreen(style.vx1 + style.cpx, style.vy1 + style.cpy, text);
    // The point moves even if the text was clipped away or had no strokes, so the next piece of a
    // line still falls in its place.
    if (style.direction == HorizontalText) style.cpx += TextWidth(text);
}

// Works out both forms of the line at once, since which one is drawn is settled only when the
// figure is replayed at some size. The box must cover both, or a bar could drop a figure that
// still shows beside it.
void DrawType(const TypeText &t) {
    if (!Ready()) return;
    const StrokeFontData *font = StyleFont();
    if (!font) return Fail(GraphicsInvalidFont);
    const int sx = style.vx1 + style.cpx, sy = style.vy1 + style.cpy;
    // The underline's row and, for the stroked form, its right end: as far
    // as the underlined characters reach.
    const int underlineY = sy + StrokeTextHeight(*font, style.size) - 1;
    // CP866 has one byte a character, so the cell count serves as a byte count. It is held between
    // 0 and the text's length, as a negative count would turn into a huge unsigned one.
    const std::string strokedPart = t.cp866.substr(
        0, std::min(t.cp866.size(), static_cast<std::size_t>(std::max(t.underlinedCells, 0))));
    const int strokedEnd =
        t.underlinedCells > 0 ? sx + StrokeTextLength(*font, style.size, strokedPart) - 1 : sx - 1;
    int cells = 0;
    for (std::size_t pos = 0; pos < t.utf8.size();) {
        char32_t cp = 0;
        // A malformed sequence is counted as a question mark. The loop relies on Utf8Next moving
        // pos on even then.
        if (!Utf8Next(t.utf8, pos, cp)) cp = '?';
        cells += CharCells(cp);
    }
    // The screen pixels either form can reach: the grid's cells and the strokes.
    TextBox b{{0, 0, -1, -1}, false};
    DrawStrokeText(*font, style.size, false, sx, sy, t.cp866, Widen, &b);
    // Type's accents and descenders may reach half a line beyond its own.
    Widen(sx, sy - t.lineHeight / 2, sx + (cells * t.cellWidth64 + 63) / 64,
          sy + t.lineHeight + t.lineHeight / 2, &b);
    // Without an underline strokedEnd is sx - 1, so the right end is raised to sx to keep the box
    // from reaching left of the text.
    Widen(sx, underlineY, std::max(strokedEnd, sx), underlineY, &b);
    Figure f{FigureKind::Type,
             ClipRect(),
             b.box,
             sx,
             sy,
             strokedEnd,
             underlineY,
             static_cast<std::uint8_t>(style.colour),
             font,
             style.size,
             false,
             t.cp866};
    f.utf8 = t.utf8;
    f.strokedAtOwnSize = t.strokedAtOwnSize;
    f.cellWidth64 = t.cellWidth64;
    f.lineHeight = t.lineHeight;
    f.underlinedCells = t.underlinedCells;
    Keep(std::move(f));
}

// The pointer is kept, so the source must live until it is replaced. The generation rises because
// kept type figures may now render differently, though Surface.pixels is not redrawn.
void SetTypeGlyphSource(const TypeGlyphSource *source) {
    typeSource = source;
    ++Surface.generation;
}

void DrawTextAt(int x, int y, const std::string &text) {
    if (!Ready()) return;
    DrawTextScreen(style.vx1 + x, style.vy1 + y, text);
}

int TextWidth(const std::string &text) {
    const StrokeFontData *font = StyleFont();
    return font ? StrokeTextLength(*font, style.size, text) : 0;
}

int TextHeight(const std::string &) {
    const StrokeFontData *font = StyleFont();
    return font ? StrokeTextHeight(*font, style.size) : 0;
}

// Outside the screen the answer is 0, the same as for a black pixel.
std::uint8_t PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= SurfaceWidth || y >= SurfaceHeight) return 0;
    return Surface.pixels[y][x];
}

void DrawLine(int x0, int y0, int x1, int y1) {
    if (!Ready()) return;
    // Coordinates of the 16-bit days keep the walk along the line short.
    auto limit = [](int &v) { v = std::clamp(v, -32768, 32767); };
    // Limiting comes before the viewport is added, so the sums below cannot overflow an int.
    limit(x0), limit(y0), limit(x1), limit(y1);
    x0 += style.vx1, x1 += style.vx1, y0 += style.vy1, y1 += style.vy1;
    const RasterRect box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    Keep({FigureKind::Line, ClipRect(), box, x0, y0, x1, y1,
          static_cast<std::uint8_t>(style.colour), nullptr, 0, false, std::string()});
}

void SetSurfaceZoom(const SurfaceZoom &z) {
    zoom = z;
    ++Surface.generation;
}

const SurfaceZoom &CurrentSurfaceZoom() {
    return zoom;
}

void SetSurfaceOutputSize(int width, int height) {
    outputWidth = std::max(width, 1);
    outputHeight = std::max(height, 1);
}
int SurfaceOutputWidth() {
    return outputWidth;
}
int SurfaceOutputHeight() {
    return outputHeight;
}

// pixels must have room for width * height bytes. The whole screen is drawn first and the zoomed
// part, if on, is then painted over it.
void RenderSurface(std::uint8_t *pixels, int width, int height) {
    std::memset(pixels, 0, static_cast<std::size_t>(width) * height);
    const SurfaceMapping fit = FitScreen(width, height);
    const Raster out{pixels, width, height, {0, 0, width - 1, height - 1}};
    for (const Figure &f : figures)
        Draw(out, fit, f);
    // A reversed from has no width to scale by; from here on the divisor of the zoom mapping is at
    // least 1.
    if (!zoom.on || zoom.from.x2 < zoom.from.x1) return;
    // The part of the screen enlarged over the picture's width, above its bottom row.
    const RasterRect shown = ScreenInPicture(width, height);
    // The row above where screen row bottom maps is the last one used, so what the screen shows
    // from that row down stays visible below the zoom.
    const RasterRect area{shown.x1, shown.y1, shown.x2, MapY(fit, zoom.bottom) - 1};
    const Raster zoomed{pixels, width, height, area};
    // area is already in picture pixels, hence SameSize. It wipes the normal-size drawing before
    // the enlarged one goes over it.
    RasterBar(zoomed, SameSize, {0, 0, width - 1, height - 1}, area, zoom.background);
    // The scale is the shown width over from's width: 640 picture columns for 320 screen columns
    // double the size. Screen row from.y1 + top lands on the first shown row, so raising top
    // scrolls the content up.
    const SurfaceMapping m{zoom.from.x1,
                           zoom.from.y1 + zoom.top,
                           shown.x2 - shown.x1 + 1,
                           zoom.from.x2 - zoom.from.x1 + 1,
                           shown.x1,
                           shown.y1};
    // The test is on the clip a figure was drawn under, not on its box. Figures drawn with a wider
    // viewport, or with clipping off, stay out of the zoom even where they lie inside from.
    for (const Figure &f : figures)
        if (Inside(f.clip, zoom.from)) Draw(zoomed, m, f);
}

std::size_t SurfaceFigureCount() {
    return figures.size();
}
