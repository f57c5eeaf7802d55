// Stroked (vector) fonts: the data records the font generator emits, the
// font registry, and measuring and drawing of texts in a text style.
#pragma once
#include <cstdint>
#include <string>

// A glyph is polylines in quarter font units: x from the left edge of the
// glyph's advance box, y down from the top of the font's line box. A point
// with x == PenUp ends the current polyline.
constexpr std::int16_t PenUp = -32768;

struct StrokePoint {
    std::int16_t x, y;
};

struct StrokeGlyph {
    std::uint16_t advance;    // quarter units; 0 for codes that take no room
    std::uint32_t firstPoint; // into the font's point array
    std::uint16_t pointCount;
};

struct StrokeFontData {
    const char *name;        // four-letter internal name
    std::uint8_t firstCode;  // codes below it and above lastCode draw nothing
    std::uint8_t lastCode;   // and advance nothing
    std::int16_t lineHeight; // quarter units: the text height of the font
    // Pixels per quarter unit at size s: s * num / den, along and across the text.
    std::int32_t alongNum, alongDen, acrossNum, acrossDen;
    const StrokeGlyph *glyphs; // lastCode - firstCode + 1 entries
    const StrokePoint *points;
};

// Generated at build time from the Hershey fonts.
extern const StrokeFontData TriplexFontData; // "TRIP", font 1
extern const StrokeFontData SmallFontData;   // "LITT", font 2

constexpr int TriplexFont = 1;
constexpr int SmallFont = 2;
constexpr int FontSlots = 5; // font numbers 1..4 are stroked fonts

// Registers a font; its number goes with its kind (its name), not with the
// order of registration. Gives the number, or -1 for a font of unknown kind.
int RegisterStrokeFont(const StrokeFontData *font);
const StrokeFontData *RegisteredFont(int number); // nullptr when not registered
void ForgetRegisteredFonts();                     // for tests

// The glyph of a code, or nullptr when the font has none.
const StrokeGlyph *GlyphOf(const StrokeFontData &font, std::uint8_t code);

// Rounded s * q * num / den, halves away from zero on the positive side.
int ScaleQuarter(std::int64_t q, int size, std::int32_t num, std::int32_t den);
// The same length drawn larger by scaleNum / scaleDen, rounded once at the
// picture's own pixels; at 1 / 1 it is ScaleQuarter.
int ScaleQuarterAt(std::int64_t q, int size, std::int32_t num, std::int32_t den,
                   std::int64_t scaleNum, std::int64_t scaleDen);

// Pixel sizes of a text in a font and size, along the text and across it.
int StrokeTextLength(const StrokeFontData &font, int size, const std::string &text);
int StrokeTextHeight(const StrokeFontData &font, int size);

// Draws a text with its top-left corner at (x, y): horizontally, or rotated
// 90 degrees counter-clockwise (reading upwards) when vertical. line receives
// every stroke in pixels; a stroke of one point has equal ends.
using StrokeLineSink = void (*)(int x0, int y0, int x1, int y1, void *ctx);
void DrawStrokeText(const StrokeFontData &font, int size, bool vertical, int x, int y,
                    const std::string &text, StrokeLineSink line, void *ctx);
// The same text on a picture scaleNum / scaleDen times the screen's size,
// (x, y) in the picture's pixels: the strokes are worked out at that size,
// each glyph starting on a whole pixel of it, so that they stay one pixel
// thin and sharp however large the picture is.
void DrawStrokeTextScaled(const StrokeFontData &font, int size, bool vertical, int x, int y,
                          std::int64_t scaleNum, std::int64_t scaleDen, const std::string &text,
                          StrokeLineSink line, void *ctx);
