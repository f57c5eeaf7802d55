// The graphics surface read pixel by pixel: starting, viewports and clipping,
// bars, lines, the current point, and stroked text in both fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/cp866.h"
#include "base/halt.h"
#include "ui/graphics/png_file.h"
#include "ui/graphics/presenter.h"
#include "ui/graphics/stroke_font.h"
#include "ui/graphics/surface.h"
#include "ui/palette.h"

namespace {
using PixelSet = std::set<std::pair<int, int>>;

// The surface, the driver registration and the presenter are global, so each test starts them
// afresh and gives them back afterwards. A failed ASSERT in SetUp skips the test body, but
// TearDown still runs.
class Graphics : public ::testing::Test {
  protected:
    void SetUp() override {
        UseGraphicsPresenter(&HeadlessGraphicsPresenter);
        // Registration has to come before the start: with the driver forgotten, StartGraphics ends
        // in GraphicsNoDriver.
        RegisterGraphicsDriverAndFonts();
        StartGraphics(EgaDriver, EgaHiMode, "");
        ASSERT_EQ(GraphicsResult(), GraphicsOk);
    }
    void TearDown() override {
        CloseGraphics();
        ForgetGraphicsDriver();
        UseGraphicsPresenter(nullptr);
    }
};

// The pixels of colour c inside a rectangle (screen coordinates).
PixelSet PixelsOf(int c, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 349) {
    // Both bounds are inclusive, and the scan ignores the current viewport. Returning a set lets a
    // test compare exact shapes with a plain equality.
    PixelSet s;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (PixelAt(x, y) == c) s.insert({x, y});
    return s;
}

// The limits start inside out, so the first pixel replaces all four. An empty set keeps x1 = 9999
// and x2 = -1, which fails the position checks instead of passing by chance.
struct Box {
    int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
};
Box BoxOf(const PixelSet &s) {
    Box b;
    for (auto [x, y] : s) {
        b.x1 = std::min(b.x1, x), b.x2 = std::max(b.x2, x);
        b.y1 = std::min(b.y1, y), b.y2 = std::max(b.y2, y);
    }
    return b;
}

// The viewport goes back to the full screen first, because FilledBar is relative to it and clipped
// by it. Afterwards the viewport is the whole screen and the fill is black, so a test must set its
// own again before drawing.
void Clear() {
    SetViewport(0, 0, 639, 349, true);
    SetFillStyle(SolidFill, 0);
    FilledBar(0, 0, 639, 349);
}
} // namespace

TEST(GraphicsStart, FailuresAreReportedAndLeaveGraphicsOff) {
    UseGraphicsPresenter(&HeadlessGraphicsPresenter);
    RegisterGraphicsDriverAndFonts();
    struct Case {
        std::int16_t driver, mode;
        int result;
    } cases[] = {
        {4, 1, GraphicsInvalidDriver}, {3, 0, GraphicsInvalidMode}, {9, 2, GraphicsInvalidDriver}};
    // The result is read straight after each start, since reading clears it. The row {3, 0} is
    // refused for its mode while the other two are refused for their driver.
    for (const Case &c : cases) {
        StartGraphics(c.driver, c.mode, "");
        EXPECT_EQ(GraphicsResult(), c.result) << c.driver << "/" << c.mode;
        EXPECT_FALSE(GraphicsStarted());
    }
    // Without the driver registered graphics do not start.
    ForgetGraphicsDriver();
    UseGraphicsPresenter(nullptr);
    StartGraphics(EgaDriver, EgaHiMode, "");
    EXPECT_EQ(GraphicsResult(), GraphicsNoDriver);
    EXPECT_FALSE(GraphicsStarted());
    // A call made before graphics are running only records an error. The first read returns it and
    // the second finds it gone.
    SetColour(3);
    EXPECT_EQ(GraphicsResult(), GraphicsNotStarted);
    EXPECT_EQ(GraphicsResult(), GraphicsOk) << "reading the result clears it";
    ForgetGraphicsDriver();
}

TEST(GraphicsStart, PresenterThatCannotOpenLeavesTheExitChainAlone) {
    // The presenter is handed over by address, so it is static to stay alive while in use. Its
    // first callback is the answer to opening, and this one says no.
    static const GraphicsPresenter refusing = {"refusing", [] { return false; }, [] {}, nullptr,
                                               [] {}};
    UseGraphicsPresenter(&refusing);
    RegisterGraphicsDriverAndFonts();
    StartGraphics(EgaDriver, EgaHiMode, "");
    EXPECT_EQ(GraphicsResult(), GraphicsOk) << "the surface itself starts";
    // Saved after StartGraphics, so the comparison below measures what OpenPresenter alone does to
    // the chain.
    const ExitProcType before = ExitProc;
    EXPECT_FALSE(OpenPresenter());
    EXPECT_EQ(ExitProc, before);
    CloseGraphics();
    ForgetGraphicsDriver();
    UseGraphicsPresenter(nullptr);
}

TEST(GraphicsStart, OpenPresenterIsClosedByTheExitChain) {
    // Static, so that the lambda below can count without a capture.
    static int closes = 0;
    static const GraphicsPresenter counting = {"counting", [] { return true; }, [] {}, nullptr,
                                               [] { ++closes; }};
    UseGraphicsPresenter(&counting);
    const ExitProcType before = ExitProc;
    ASSERT_TRUE(OpenPresenter());
    // Fatal on purpose: if opening had not hooked the chain, the call below would run some other
    // procedure, or a null pointer.
    ASSERT_NE(ExitProc, before);
    ExitProc(); // as Halt runs it
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ExitProc, before) << "the predecessor is reinstated";
    // An explicit close after the exit procedure has run must do nothing, so the count stays at 1.
    ClosePresenter();
    EXPECT_EQ(closes, 1) << "closed once";
    UseGraphicsPresenter(nullptr);
}

TEST_F(Graphics, StartsBlackWithTheWholeScreenAsViewport) {
    EXPECT_EQ(GreatestX(), 639);
    EXPECT_EQ(GreatestY(), 349);
    EXPECT_EQ(PixelsOf(0).size(), 640u * 350u);
    // No style or colour has been set, so this bar shows the defaults. Corners are inclusive: 0 to
    // 639 is 640 columns.
    FilledBar(0, 0, 639, 349); // default fill: solid white
    EXPECT_EQ(PixelsOf(15).size(), 640u * 350u);
}

TEST_F(Graphics, BarsAreViewportRelativeClippedAndTakeCornersInAnyOrder) {
    SetViewport(100, 50, 199, 99, true);
    SetFillStyle(SolidFill, 4);
    // The viewport's origin is added to both corners: x 10..12 becomes 110..112 and y 5..6 becomes
    // 55..56, six pixels with both corners included.
    FilledBar(10, 5, 12, 6);
    EXPECT_EQ(PixelsOf(4),
              (PixelSet{{110, 55}, {111, 55}, {112, 55}, {110, 56}, {111, 56}, {112, 56}}));

    Clear();
    SetViewport(100, 50, 199, 99, true);
    SetFillStyle(SolidFill, 2);
    // The right bottom corner is given first. On the screen the bar would span 80..250 by 20..130,
    // and clipping leaves the viewport's own 100 by 50 pixels.
    FilledBar(150, 80, -20, -30); // reaches past every edge
    Box b = BoxOf(PixelsOf(2));
    EXPECT_EQ(b.x1, 100);
    EXPECT_EQ(b.y1, 50);
    EXPECT_EQ(b.x2, 199);
    EXPECT_EQ(b.y2, 99);
    EXPECT_EQ(PixelsOf(2).size(), 100u * 50u);

    // With clipping off the same bar covers the screen past the viewport.
    Clear();
    // The origin still counts when clipping is off: 100 - 20 = 80 and 50 - 30 = 20 on one side,
    // 100 + 150 = 250 and 50 + 80 = 130 on the other.
    SetViewport(100, 50, 199, 99, false);
    SetFillStyle(SolidFill, 2);
    FilledBar(150, 80, -20, -30);
    b = BoxOf(PixelsOf(2));
    EXPECT_EQ(b.x1, 80);
    EXPECT_EQ(b.y1, 20);
    EXPECT_EQ(b.x2, 250);
    EXPECT_EQ(b.y2, 130);
}

TEST_F(Graphics, BlueFrameFromOneLeavesRowAndColumnZeroBlack) {
    SetFillStyle(SolidFill, 1);
    FilledBar(1, 1, 639, 349);
    // The black remainder is row 0 with 640 pixels and column 0 with 349 more. The second loop
    // starts at 1 because the corner is already in the row.
    EXPECT_EQ(PixelsOf(0), [] {
        PixelSet s;
        for (int x = 0; x < 640; ++x)
            s.insert({x, 0});
        for (int y = 1; y < 350; ++y)
            s.insert({0, y});
        return s;
    }());
    // Colour 9 is accepted but not used: the pixel was blue (1) and must turn 0, not 9.
    SetFillStyle(EmptyFill, 9); // the empty pattern fills with the background
    FilledBar(5, 5, 6, 6);
    EXPECT_EQ(PixelAt(5, 5), 0);
}

TEST_F(Graphics, RejectedValuesChangeNothing) {
    // The left edge 10 lies right of the right edge 5. Each rejected call is followed by a read of
    // the result, which keeps one error from being taken for the next.
    SetViewport(10, 10, 5, 20, true); // corners crossed
    EXPECT_EQ(GraphicsResult(), GraphicsError);
    SetColour(16);
    EXPECT_EQ(GraphicsResult(), GraphicsError);
    EXPECT_EQ(CurrentColour(), 15);
    // The style is refused as a whole, so the colour 1 passed with it must not be taken either;
    // the bar at the end would show it.
    SetFillStyle(7, 1);
    EXPECT_EQ(GraphicsResult(), GraphicsError);
    SetTextStyle(3, HorizontalText, 4); // a font that is not registered
    EXPECT_EQ(GraphicsResult(), GraphicsInvalidFont);
    // Here the font is registered and the direction is the bad value, which gives a different
    // error from the missing font above.
    SetTextStyle(SmallFont, 2, 4);
    EXPECT_EQ(GraphicsResult(), GraphicsError);
    // If the crossed viewport had been taken even in part, this bar could land at (10, 10) instead
    // of the screen's corner.
    FilledBar(0, 0, 0, 0); // still the whole screen, still solid white
    EXPECT_EQ(PixelAt(0, 0), 15);
}

TEST_F(Graphics, LinesAreClippedToTheViewport) {
    SetViewport(10, 10, 19, 19, true);
    SetColour(5);
    // On the screen the line runs from x = 5 to x = 40 at y = 10 + 5 = 15, and only columns 10..19
    // may be left.
    DrawLine(-5, 5, 30, 5); // across the whole viewport and beyond
    PixelSet expected;
    for (int x = 10; x <= 19; ++x)
        expected.insert({x, 15});
    EXPECT_EQ(PixelsOf(5), expected);
    // The line passes through the viewport's origin at 45 degrees, so it holds the screen points
    // with x equal to y. (12, 12) is inside; (9, 9) is on the line but outside the viewport.
    DrawLine(-100000, -100000, 100000, 100000); // far-away ends stay harmless
    EXPECT_EQ(PixelAt(12, 12), 5);
    EXPECT_EQ(PixelAt(9, 9), 0);
}

TEST_F(Graphics, CurrentPointMovesAndHorizontalTextAdvancesByItsWidth) {
    SetViewport(90, 15, 550, 325, true);
    MoveTo(5, 5);
    // 5 + 3 = 8 and 5 - 2 = 3. The point is kept in viewport coordinates, so the viewport's 90 and
    // 15 are not added.
    MoveRelative(3, -2);
    EXPECT_EQ(CurrentX(), 8);
    EXPECT_EQ(CurrentY(), 3);
    SetTextStyle(SmallFont, HorizontalText, 3);
    const std::string text = "Page 12";
    // Measured before drawing, so that the advance of the current point is checked against what
    // TextWidth promises.
    const int width = TextWidth(text);
    EXPECT_GT(width, 0);
    DrawText(text);
    EXPECT_EQ(CurrentX(), 8 + width);
    EXPECT_EQ(CurrentY(), 3);
    // The length 3 is passed because the text ends in a zero byte, where a plain literal would
    // stop.
    DrawText(std::string("\x1B\x01\x00", 3)); // control codes take no room
    EXPECT_EQ(CurrentX(), 8 + width);
    // Vertical text and text at a point leave the point where it was.
    SetTextStyle(TriplexFont, VerticalText, 4);
    DrawText("Page View");
    DrawTextAt(0, 0, "x");
    EXPECT_EQ(CurrentX(), 8 + width);
    EXPECT_EQ(CurrentY(), 3);
}

TEST_F(Graphics, CodesBelowThirtyTwoDrawNothing) {
    SetTextStyle(SmallFont, HorizontalText, 4);
    std::string controls;
    // The loop includes code 0, so the string is 32 characters long although its first byte is
    // zero.
    for (int c = 0; c < 32; ++c)
        controls.push_back(static_cast<char>(c));
    EXPECT_EQ(TextWidth(controls), 0);
    DrawTextAt(10, 10, controls);
    EXPECT_TRUE(PixelsOf(15).empty());
    // Control codes in the middle must not add a gap between their neighbours either.
    EXPECT_EQ(TextWidth("A" + controls + "B"), TextWidth("AB"));
}

TEST_F(Graphics, TextIsClippedToTheViewportAndPlacedRelativeToIt) {
    SetViewport(200, 100, 239, 139, true);
    SetTextStyle(SmallFont, HorizontalText, 4);
    SetColour(14);
    DrawTextAt(0, 0, "WWWWWWWWWWWWWWWWWWWW"); // far wider than the viewport
    Box b = BoxOf(PixelsOf(14));
    EXPECT_GE(b.x1, 200);
    // The first stroke may stand up to two pixels inside its cell, so the left edge gets some
    // slack. The right edge gets none: strokes must reach column 239 and stop there.
    EXPECT_LE(b.x1, 202);
    EXPECT_EQ(b.x2, 239);
    EXPECT_GE(b.y1, 100);
    EXPECT_LE(b.y2, 100 + TextHeight("W"));
}

TEST_F(Graphics, SmallFontAtSizeThreeFitsFiftyLinesOfAHundredCharacters) {
    SetTextStyle(SmallFont, HorizontalText, 3);
    // The page is 461 by 311 pixels, the same area as the viewport (90, 15) to (550, 325) in other
    // tests.
    const int pageW = 550 - 90 + 1, pageH = 325 - 15 + 1;
    EXPECT_EQ(TextHeight("M"), 6);
    // 5 + 50 * 6 = 305, which fits in 311 with the top margin of 5.
    EXPECT_LE(5 + 50 * TextHeight("M"), pageH);
    // Every code takes the same room, so columns stay as on paper.
    const std::string wide(100, 'W'), thin(100, 'i');
    EXPECT_EQ(TextWidth(wide), TextWidth(thin));
    // With the margin of 5, a hundred characters have 456 pixels, so a cell can be at most 4 wide.
    EXPECT_LE(5 + TextWidth(wide), pageW);
    EXPECT_EQ(TextWidth(std::string(100, static_cast<char>(0x99))), TextWidth(wide)); // Щ
    // Size 4 is a third larger.
    SetTextStyle(SmallFont, HorizontalText, 4);
    EXPECT_EQ(TextHeight("M"), 8);
}

TEST_F(Graphics, VerticalTextIsTheHorizontalTextTurnedCounterClockwise) {
    for (int font : {TriplexFont, SmallFont}) {
        // The second pass would otherwise find the first font's pixels in its picture.
        Clear();
        const std::string text = "Page View";
        SetTextStyle(font, HorizontalText, 4);
        SetColour(15);
        DrawTextAt(100, 20, text);
        // The flat picture must be taken before Clear wipes it; it is the only source for the
        // expected turned one.
        const PixelSet flat = PixelsOf(15);
        const int w = TextWidth(text);
        Clear();
        SetTextStyle(font, VerticalText, 4);
        SetColour(15);
        DrawTextAt(15, 80, text);
        // (x, y) of the flat text lies at (15 + (y - 20), 80 + w - (x - 100)).
        PixelSet turned;
        // A flat pixel at (100, 20), the start of the text, goes to (15, 80 + w) at the bottom.
        // One at (100 + w, 20) goes to (15, 80) at the top.
        for (auto [x, y] : flat)
            turned.insert({15 + (y - 20), 80 + w - (x - 100)});
        EXPECT_EQ(PixelsOf(15), turned) << "font " << font;
        // It reads upwards from the bottom of its box, whose top-left is the point.
        Box b = BoxOf(turned);
        EXPECT_GE(b.x1, 15);
        EXPECT_GE(b.y1, 80);
        EXPECT_LE(b.y2, 80 + w);
        EXPECT_EQ(TextWidth(text), w) << "the width is the length along the text";
    }
}

TEST_F(Graphics, FontsAreNumberedByKindNotByRegistrationOrder) {
    // SetUp has already registered the fonts. Forgetting them lets the small font go in first, and
    // it must still get its own number.
    ForgetRegisteredFonts();
    EXPECT_EQ(RegisterStrokeFont(&SmallFontData), SmallFont);
    EXPECT_EQ(RegisterStrokeFont(&TriplexFontData), TriplexFont);
    EXPECT_EQ(RegisteredFont(1), &TriplexFontData);
    EXPECT_EQ(RegisteredFont(2), &SmallFontData);
    EXPECT_EQ(TriplexFontData.firstCode, 32);
    // The triplex font ends one code before the small one, which is why the loop over its upper
    // half in the next test stops at 0xFE.
    EXPECT_EQ(TriplexFontData.lastCode, 254);
    EXPECT_EQ(SmallFontData.firstCode, 32);
    EXPECT_EQ(SmallFontData.lastCode, 255);
}

// Each letter of CP866, the box-drawing codes and the triplex's upper half
// draw something, and no two letters of the small font look alike.
TEST_F(Graphics, EveryLetterOfTheSmallFontIsDrawnAndDistinct) {
    std::vector<int> letters;
    // In CP866 the Cyrillic letters are split by the box-drawing block 0xB0..0xDF, so two loops
    // collect 48 + 18 = 66 codes.
    for (int c = 0x80; c <= 0xAF; ++c)
        letters.push_back(c);
    for (int c = 0xE0; c <= 0xF1; ++c)
        letters.push_back(c);
    SetTextStyle(SmallFont, HorizontalText, 10);
    std::vector<PixelSet> shapes;
    for (int c : letters) {
        Clear();
        SetColour(15);
        DrawTextAt(0, 0, std::string(1, static_cast<char>(c)));
        // Each letter is drawn at the same point on a cleared screen, so two equal shapes would
        // give equal sets.
        shapes.push_back(PixelsOf(15, 0, 0, 60, 60));
        EXPECT_GT(shapes.back().size(), 10u) << std::hex << c;
    }
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = i + 1; j < shapes.size(); ++j)
            EXPECT_NE(shapes[i], shapes[j]) << std::hex << letters[i] << " and " << letters[j];
    for (int c = 0xB0; c <= 0xDF; ++c) {
        for (const StrokeFontData *f : {&SmallFontData, &TriplexFontData}) {
            const StrokeGlyph *g = GlyphOf(*f, static_cast<std::uint8_t>(c));
            // Stops before the pointer is used. The point count is read from the glyph data; a
            // stroke needs at least two points.
            ASSERT_NE(g, nullptr);
            EXPECT_GT(g->pointCount, 1) << f->name << " " << std::hex << c;
        }
    }
    for (int c = 0x80; c <= 0xFE; ++c)
        EXPECT_GT(GlyphOf(TriplexFontData, static_cast<std::uint8_t>(c))->pointCount, 1)
            << std::hex << c;
}

// Box-drawing lines of the small font run on from cell to cell and from
// line to line, as frames and tables in a text need.
TEST_F(Graphics, BoxDrawingJoinsAcrossCellsAndLines) {
    SetTextStyle(SmallFont, HorizontalText, 3);
    SetColour(15);
    const int h = TextHeight("M");
    DrawTextAt(10, 10, std::string(20, static_cast<char>(0xC4))); // ─
    PixelSet line = PixelsOf(15);
    Box b = BoxOf(line);
    EXPECT_EQ(b.y1, b.y2) << "one straight row";
    // All pixels share one row, so their number equals the width only if no column is missing.
    EXPECT_EQ(static_cast<int>(line.size()), b.x2 - b.x1 + 1) << "no gaps";
    EXPECT_GE(b.x2 - b.x1 + 1, TextWidth(std::string(20, 'x')) - 1);

    Clear();
    SetColour(15);
    // The lines are spaced by exactly the text height, so a bar shorter than its cell would show
    // up as a gap in the count below.
    for (int i = 0; i < 5; ++i)
        DrawTextAt(10, 10 + i * h, "\xB3"); // │
    line = PixelsOf(15);
    b = BoxOf(line);
    EXPECT_EQ(b.x1, b.x2);
    EXPECT_EQ(static_cast<int>(line.size()), b.y2 - b.y1 + 1);
    // With h = 6 the difference must be at least 29, that is 30 rows for five lines.
    EXPECT_GE(b.y2 - b.y1, 5 * h - 1);
}

TEST_F(Graphics, SurfaceWrittenAsPngReadsBackInEgaColours) {
    SetFillStyle(SolidFill, 6);
    FilledBar(10, 20, 30, 40);
    SetColour(14);
    DrawLine(0, 349, 639, 349);
    const std::string path = testing::TempDir() + "surface_roundtrip.png";
    ASSERT_TRUE(WriteSurfacePng(path));
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(ReadPngRgb(path, w, h, rgb));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 350);
    auto at = [&](int x, int y) {
        // Three bytes per pixel, rows from the top: (10, 20) starts at (20 * 640 + 10) * 3 =
        // 38430. The bytes are packed as red, green, blue.
        const std::uint8_t *p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(at(10, 20), 0xAA5500) << "brown, not dark yellow";
    EXPECT_EQ(at(5, 349), 0xFFFF55);
    EXPECT_EQ(at(100, 100), 0x000000);
    std::remove(path.c_str());
}

TEST_F(Graphics, PngThatCannotBeWrittenLeavesNothing) {
    // The directory does not exist, so the file cannot be created.
    const std::string path = testing::TempDir() + "no-such-dir/x.png";
    EXPECT_FALSE(WriteSurfacePng(path));
    int w, h;
    std::vector<std::uint8_t> rgb;
    EXPECT_FALSE(ReadPngRgb(path, w, h, rgb));
}

// The figures kept for the presenters draw, at the design's own size, the
// very pixels of the screen: clipped viewports, vertical text, lines off
// the edges, a covered label drawn again.
TEST_F(Graphics, FiguresDrawnAfreshAtTheScreensSizeAreTheScreen) {
    SetFillStyle(SolidFill, 1);
    FilledBar(1, 1, 639, 349);
    SetTextStyle(TriplexFont, VerticalText, 4);
    DrawTextAt(15, 80, "Page View");
    SetViewport(90, 15, 550, 325, true);
    SetFillStyle(SolidFill, 15);
    FilledBar(0, 0, 460, 310);
    SetColour(0);
    SetTextStyle(SmallFont, HorizontalText, 3);
    // The text start leaves the left edge once i passes 5, and the last lines start at y = 359,
    // below the viewport's bottom at 310. Both edges thus cut text.
    for (int i = 0; i < 60; ++i)
        DrawTextAt(5 - i, 5 + 6 * i, Utf8ToCp866("Ёжик ║ the quick brown fox ─┼─ WWWWWWWWWWWWWW"));
    DrawLine(-100, 300, 900, -20);
    SetViewport(0, 0, 639, 349, false);
    SetColour(14);
    // Each round covers the label before it, so the kept figures must reproduce drawing order as
    // well as shapes.
    for (int n = 0; n < 3; ++n) {
        SetFillStyle(SolidFill, 1);
        FilledBar(60, 334, 160, 349);
        DrawTextAt(60, 334, "Page " + std::to_string(n));
    }
    std::vector<std::uint8_t> drawn(static_cast<std::size_t>(SurfaceWidth) * SurfaceHeight);
    // Draws from the kept figures into a separate buffer, one byte per pixel, which is then
    // compared with the live surface.
    RenderSurface(drawn.data(), SurfaceWidth, SurfaceHeight);
    EXPECT_EQ(std::memcmp(drawn.data(), Surface.pixels, drawn.size()), 0);
    // Each label's bar forgot the label before it; a page's bar its lines:
    // the blue, the title, the label's bar and text, the page's bar are left.
    SetViewport(90, 15, 550, 325, true);
    SetFillStyle(SolidFill, 15);
    // The bar fills the whole 461 by 311 viewport. The sixty text lines and the slanted line were
    // clipped to it, so nothing of them can still show.
    FilledBar(0, 0, 460, 310);
    EXPECT_EQ(SurfaceFigureCount(), 5u);
}

namespace {
// A glyph source of solid blocks, one cell of ink a character: full ink
// inside, half at the left and right edges; no glyph for U+FFFF. A mark
// (U+0301) is a two-pixel block; em 10, baseline 8 at any size.
std::uint8_t blockAlpha[40 * 40];
bool BlockFit(double, double, int &em, int &baseline) {
    em = 10;
    baseline = 8;
    return true;
}
bool BlockGlyph(char32_t cp, int, GlyphCoverage &g) {
    if (cp == 0xFFFF) return false;
    const bool mark = cp == 0x0301;
    const int w = mark ? 2 : 6, h = mark ? 2 : 6;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            blockAlpha[y * w + x] = !mark && (x == 0 || x == w - 1) ? 128 : 255;
    g = GlyphCoverage{blockAlpha, w, h, w, 0, mark ? 8 : 6, w};
    return true;
}
const TypeGlyphSource Blocks{BlockFit, BlockGlyph, nullptr};

struct TypeSourceGuard {
    explicit TypeSourceGuard(const TypeGlyphSource *s) { SetTypeGlyphSource(s); }
    ~TypeSourceGuard() { SetTypeGlyphSource(nullptr); }
};

// The colour numbers of the picture drawn at twice the screen's size.
std::vector<std::uint8_t> Doubled() {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(2 * SurfaceWidth) * 2 * SurfaceHeight);
    RenderSurface(p.data(), 2 * SurfaceWidth, 2 * SurfaceHeight);
    return p;
}
} // namespace

// At the screen's own size a line given its stroked form is DrawText's
// pixels, underline and all; drawn larger it is set in type.
TEST_F(Graphics, TypeAtTheScreensOwnSizeIsTheStrokedTextPixelForPixel) {
    TypeSourceGuard source(&Blocks);
    SetTextStyle(SmallFont, HorizontalText, 3);
    SetColour(15);
    const std::string line = "Стр. 1, ║ Ёжик"_cp;
    MoveTo(10, 10);
    DrawText(line.substr(0, 4));
    DrawLine(10, 10 + TextHeight("M") - 1, CurrentX() - 1, 10 + TextHeight("M") - 1);
    DrawText(line.substr(4));
    const std::vector<std::uint8_t> stroked(&Surface.pixels[0][0],
                                            &Surface.pixels[0][0] + sizeof Surface.pixels);
    Clear();
    SetColour(15);
    MoveTo(10, 10);
    DrawType({Cp866ToUtf8(line), line, true, 290, TextHeight("M"), 4});
    EXPECT_TRUE(std::equal(stroked.begin(), stroked.end(), &Surface.pixels[0][0]));
    std::vector<std::uint8_t> own(static_cast<std::size_t>(SurfaceWidth) * SurfaceHeight);
    RenderSurface(own.data(), SurfaceWidth, SurfaceHeight);
    EXPECT_EQ(own, stroked) << "the presenter's picture at 640 x 350 too";
    // Twice the size: the blocks, 6 pixels wide, every 2 * 290 / 64 pixels.
    const std::vector<std::uint8_t> big = Doubled();
    EXPECT_EQ(big[static_cast<std::size_t>(20 + 8 - 3) * 1280 + 21], 15) << "the first block";
}

// Type in its cells: a wide character's glyph centred in its two cells, a
// mark over the character before it, a character no font has as an empty
// box; black on white gets greys at the edges, other colours none.
TEST_F(Graphics, TypeTakesItsCellsAndShadesOnlyBlackOnWhite) {
    TypeSourceGuard source(&Blocks);
    SetFillStyle(SolidFill, 15);
    FilledBar(0, 0, 639, 100);
    SetColour(0);
    MoveTo(0, 0);
    // 8 screen pixels a cell: 16 in the doubled picture.
    DrawType({"a\u5929b\u0301\uFFFF", "a?b?", false, 8 * 64, 10, 0});
    SetColour(14);
    MoveTo(0, 50);
    DrawType({"a", "a", false, 8 * 64, 10, 0});
    const std::vector<std::uint8_t> p = Doubled();
    auto at = [&](int x, int y) { return p[static_cast<std::size_t>(y) * 1280 + x]; };
    // Baseline at row 8; blocks on rows 2 to 7.
    EXPECT_EQ(at(5 + 2, 4), 0) << "a: cell 0, centred (16 - 6) / 2";
    EXPECT_EQ(at(5, 4), TypeGrey(8)) << "its half-covered edge";
    EXPECT_EQ(at(16 + 16 - 1, 4), 0) << "the ideograph centred in cells 1 and 2";
    EXPECT_EQ(at(16 + 5, 4), 15) << "not at the start of its first cell";
    EXPECT_EQ(at(48 + 7, 4), 0) << "b in cell 3";
    EXPECT_EQ(at(48 + 7, 0), 0) << "its mark above it, centred";
    EXPECT_EQ(at(64 + 1, 8), 0) << "the missing glyph's box in cell 4";
    EXPECT_EQ(at(64 + 8, 5), 15) << "empty inside";
    std::set<int> colours;
    for (int y = 100; y < 120; ++y)
        for (int x = 0; x < 32; ++x)
            colours.insert(at(x, y));
    EXPECT_EQ(colours, (std::set<int>{14, 15})) << "yellow type is cut at half, not shaded";
}

// Without a source, or one without fonts, type is stroked at every size.
TEST_F(Graphics, TypeWithoutFontsIsStroked) {
    SetTextStyle(SmallFont, HorizontalText, 3);
    SetColour(15);
    MoveTo(10, 10);
    DrawText("Ёжик"_cp);
    const std::vector<std::uint8_t> stroked = Doubled();
    const TypeGlyphSource noFonts{[](double, double, int &, int &) { return false; }, BlockGlyph,
                                  nullptr};
    for (const TypeGlyphSource *s : {static_cast<const TypeGlyphSource *>(nullptr), &noFonts}) {
        TypeSourceGuard source(s);
        Clear();
        SetColour(15);
        MoveTo(10, 10);
        DrawType({"Ёжик", "Ёжик"_cp, false, 290, TextHeight("M"), 0});
        EXPECT_EQ(Doubled(), stroked);
    }
}
