// The graphics screen: an in-memory 640 x 350 surface of 16 EGA colours with
// a viewport, a current point, fill and text styles. The Page View draws
// here; tests read its pixels. What is drawn is also kept as figures (bars,
// lines, texts), from which a presenter draws the screen afresh at the size
// it shows it, as sharp as the display allows.
#pragma once
#include <cstdint>
#include <string>

#include "ui/graphics/surface_raster.h"

constexpr int SurfaceWidth = 640;
constexpr int SurfaceHeight = 350;

// The one adapter and mode the surface offers: EGA, 640 x 350, 16 colours.
// A VGA, as detection may name it, runs the same mode.
constexpr std::int16_t NoGraphicsDriver = 0;
constexpr std::int16_t EgaDriver = 3;
constexpr std::int16_t VgaDriver = 9;
constexpr std::int16_t EgaHiMode = 1;

// Results of the last operation (0: it succeeded).
enum GraphicsResultCode : int {
    GraphicsOk = 0,
    GraphicsNotStarted = -1, // an operation before StartGraphics
    GraphicsNoDriver = -3,   // the driver was not registered
    GraphicsInvalidDriver = -4,
    GraphicsInvalidMode = -10,
    GraphicsError = -11, // a value out of its range
    GraphicsInvalidFont = -13,
};

enum TextDirection : int { HorizontalText = 0, VerticalText = 1 };
enum FillPattern : int { EmptyFill = 0, SolidFill = 1 };

struct SurfaceState {
    std::uint8_t pixels[SurfaceHeight][SurfaceWidth]; // colour numbers (ui/palette.h)
    std::uint32_t generation;                         // bumped on every drawing
    bool started;
};
extern SurfaceState Surface;

// Starting and ending graphics: the surface is cleared to black with the
// whole screen as viewport, colour 15, solid fill in 15, the small font
// horizontal at size 4. path names where drivers were loaded from; ours are
// part of the program, so it is not used. A failure leaves graphics off and
// is told by GraphicsResult. Showing the surface is the caller's part: it
// opens a presenter (ui/graphics/presenter.h) after a start that succeeded
// and closes it after CloseGraphics.
void StartGraphics(std::int16_t driver, std::int16_t mode, const std::string &path);
void CloseGraphics();
bool GraphicsStarted();
// The result of the last failed operation since the previous call (0: none);
// reading it clears it.
int GraphicsResult();
// The driver is registered by the layer that shows the surface, and only
// when something can show it; without it StartGraphics fails.
void SetGraphicsDriverRegistered(bool registered);
bool GraphicsDriverRegistered();

int GreatestX(); // 639
int GreatestY(); // 349

// Later coordinates are relative to (x1, y1); with clip on, drawing stays
// inside the rectangle. Corners in screen coordinates, inclusive.
void SetViewport(int x1, int y1, int x2, int y2, bool clip);
void SetFillStyle(int pattern, int colour);
// Fills the rectangle between two corners, no outline; corners in any order.
void FilledBar(int x1, int y1, int x2, int y2);
void SetColour(int colour);
int CurrentColour();

void MoveTo(int x, int y);
void MoveRelative(int dx, int dy);
int CurrentX(); // relative to the viewport
int CurrentY();

// font 1 (triplex) or 2 (small), registered; direction 0 or 1; size 1..10.
void SetTextStyle(int font, int direction, int size);
// Draws at the current point; horizontal text moves the point on by its width.
void DrawText(const std::string &text);
// Draws with the top-left corner of the text at (x, y); the point stays.
void DrawTextAt(int x, int y, const std::string &text);
int TextWidth(const std::string &text);  // pixels along the text
int TextHeight(const std::string &text); // pixels across it

// A line of text in type (surface_raster.h) with its top-left corner at the
// current point, on a grid of cells cellWidth64 / 64 screen pixels wide and
// lineHeight high, its first underlinedCells cells underlined on the row
// where an underline of the text style lies. Where the screen is shown at
// its own size, a line given strokedAtOwnSize is drawn as DrawText draws its
// CP866 form (and underlined as far as that reaches), pixel for pixel; drawn
// larger, or without it, it is set in the glyph source's type, and stroked
// only where there is no source or it has no fonts. The point stays.
struct TypeText {
    std::string utf8, cp866;
    bool strokedAtOwnSize;
    int cellWidth64, lineHeight;
    int underlinedCells;
};
void DrawType(const TypeText &text);
// The glyphs type is set in, given by the layer that has the fonts; nullptr: none.
void SetTypeGlyphSource(const TypeGlyphSource *source);

// A part of the screen shown enlarged in the picture (the Page View's page):
// the figures drawn inside from, from its row top on (screen rows from
// from.y1), so that from's width fills the picture's width, in the picture's
// part above screen row bottom, on background. Changing it is a change of
// the picture.
struct SurfaceZoom {
    bool on;
    RasterRect from;
    int top, bottom;
    std::uint8_t background;
};
void SetSurfaceZoom(const SurfaceZoom &zoom);
const SurfaceZoom &CurrentSurfaceZoom();

// The size the presenter shows the screen at (640 x 350 until one says
// otherwise). Telling it is no change of the picture.
void SetSurfaceOutputSize(int width, int height);
int SurfaceOutputWidth();
int SurfaceOutputHeight();
// Draws the screen into a width x height picture of colour numbers: the
// 640 x 350 layout as large as fits, centred, black around it; at 640 x 350
// it is the screen pixel for pixel.
void RenderSurface(std::uint8_t *pixels, int width, int height);
// How many figures the screen is kept as (tests: a figure covered by a bar
// is forgotten).
std::size_t SurfaceFigureCount();

// For tests and presenters: the colour at a screen position (0 outside).
std::uint8_t PixelAt(int x, int y);
// A straight line in the current colour, viewport-relative and clipped.
void DrawLine(int x0, int y0, int x1, int y1);
