#include "ui/graphics/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/graphics/stroke_font.h"
#include "ui/halt.h"

SurfaceState Surface = {};

namespace {
struct Style {
    int vx1, vy1, vx2, vy2; // viewport, screen coordinates
    bool clip;
    int colour;
    int fillPattern, fillColour;
    int cpx, cpy; // current point, viewport-relative
    int font, direction, size;
};
Style style;
int lastResult = GraphicsOk;
bool driverRegistered = false;

void Fail(int code) {
    lastResult = code;
}

bool Ready() {
    if (Surface.started) return true;
    Fail(GraphicsNotStarted);
    return false;
}

void ResetStyle() {
    style = Style{0, 0, SurfaceWidth - 1, SurfaceHeight - 1, true, 15, SolidFill, 15,
                  0, 0, SmallFont,        HorizontalText,    4};
}

// The clip rectangle in screen coordinates.
void ClipRect(int &x1, int &y1, int &x2, int &y2) {
    if (style.clip) {
        x1 = std::max(style.vx1, 0);
        y1 = std::max(style.vy1, 0);
        x2 = std::min(style.vx2, SurfaceWidth - 1);
        y2 = std::min(style.vy2, SurfaceHeight - 1);
    } else {
        x1 = 0;
        y1 = 0;
        x2 = SurfaceWidth - 1;
        y2 = SurfaceHeight - 1;
    }
}

// A line in screen coordinates, clipped pixel by pixel.
void ScreenLine(int x0, int y0, int x1, int y1, int colour) {
    int cx1, cy1, cx2, cy2;
    ClipRect(cx1, cy1, cx2, cy2);
    // Lines wholly outside the clip rectangle are dropped at once.
    if (std::max(x0, x1) < cx1 || std::min(x0, x1) > cx2 || std::max(y0, y1) < cy1 ||
        std::min(y0, y1) > cy2)
        return;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    auto c = static_cast<std::uint8_t>(colour);
    for (;;) {
        if (x0 >= cx1 && x0 <= cx2 && y0 >= cy1 && y0 <= cy2) Surface.pixels[y0][x0] = c;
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

void TextLine(int x0, int y0, int x1, int y1, void *) {
    ScreenLine(x0, y0, x1, y1, style.colour);
}

const StrokeFontData *StyleFont() {
    return RegisteredFont(style.font);
}

void DrawTextScreen(int sx, int sy, const std::string &text) {
    const StrokeFontData *font = StyleFont();
    if (!font) return Fail(GraphicsInvalidFont);
    DrawStrokeText(*font, style.size, style.direction == VerticalText, sx, sy, text, TextLine,
                   nullptr);
    ++Surface.generation;
}
} // namespace

void StartGraphics(std::int16_t driver, std::int16_t mode, const std::string &) {
    if (Surface.started) CloseGraphics();
    if (driver != EgaDriver) return Fail(GraphicsInvalidDriver);
    if (mode != EgaHiMode) return Fail(GraphicsInvalidMode);
    if (!GraphicsDriverRegistered()) return Fail(GraphicsNoDriver);
    std::memset(Surface.pixels, 0, sizeof Surface.pixels);
    ++Surface.generation;
    ResetStyle();
    Surface.started = true;
    lastResult = GraphicsOk;
}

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
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int cx1, cy1, cx2, cy2;
    ClipRect(cx1, cy1, cx2, cy2);
    const int ax1 = std::max(x1 + style.vx1, cx1), ax2 = std::min(x2 + style.vx1, cx2);
    const int ay1 = std::max(y1 + style.vy1, cy1), ay2 = std::min(y2 + style.vy1, cy2);
    // The empty pattern fills with the background, which is colour 0.
    auto c = static_cast<std::uint8_t>(style.fillPattern == EmptyFill ? 0 : style.fillColour);
    for (int y = ay1; y <= ay2; ++y)
        if (ax1 <= ax2)
            std::memset(&Surface.pixels[y][ax1], c, static_cast<std::size_t>(ax2 - ax1 + 1));
    ++Surface.generation;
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
    if (style.direction == HorizontalText) style.cpx += TextWidth(text);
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

std::uint8_t PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= SurfaceWidth || y >= SurfaceHeight) return 0;
    return Surface.pixels[y][x];
}

void DrawLine(int x0, int y0, int x1, int y1) {
    if (!Ready()) return;
    // Coordinates of the 16-bit days keep the walk along the line short.
    auto limit = [](int &v) { v = std::clamp(v, -32768, 32767); };
    limit(x0), limit(y0), limit(x1), limit(y1);
    ScreenLine(x0 + style.vx1, y0 + style.vy1, x1 + style.vx1, y1 + style.vy1, style.colour);
    ++Surface.generation;
}
