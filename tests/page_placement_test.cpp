#include <gtest/gtest.h>

#include <string>

#include "output/pdf/page_placement.h"

namespace {

constexpr double Mm = 72 / 25.4;
constexpr double A4W = 841.89, A4H = 595.28, LetterW = 792, LetterH = 612;
// The printer's condensed column and line, in points.
constexpr double Cell = 42 * 72.0 / 720, Line = 8;

PlacementRequest Request(double w, double h, int columns, int lines, double creepMm = 0,
                         int sheet = 0, int sheets = 1) {
    return PlacementRequest{
        SheetSize{w, h}, columns * Cell, (lines - 1) * Line + 9 + 1, Cell, Line, creepMm * Mm,
        sheet,           sheets};
}

// The margins of a placed page, in mm: outer, inner, top, bottom.
struct Margins {
    double outer[2], inner[2], top, bottom;
};
Margins MarginsOf(const PlacementRequest &r, const PagePlacement &p) {
    const double box = r.blockWidth * p.scale, fold = r.sheet.width / 2;
    Margins m;
    m.outer[0] = p.originX[0] / Mm;
    m.inner[0] = (fold - p.originX[0] - box) / Mm;
    m.inner[1] = (p.originX[1] - fold) / Mm;
    m.outer[1] = (r.sheet.width - p.originX[1] - box) / Mm;
    m.top = (r.sheet.height - p.originY) / Mm;
    m.bottom = (p.originY - r.blockHeight * p.scale) / Mm;
    return m;
}

TEST(PagePlacement, MirroredCentredAndNoMarginUnderTenMillimetres) {
    struct Case {
        const char *what;
        double w, h;
        int columns, lines;
    } cases[] = {
        {"A4, 100 columns, 57 lines", A4W, A4H, 100, 57},
        {"A4, 72 columns", A4W, A4H, 72, 57},
        {"Letter, 110 columns (a margin of 10)", LetterW, LetterH, 110, 57},
        {"A4, few short lines", A4W, A4H, 20, 10},
        {"A4, one column", A4W, A4H, 1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PlacementRequest r = Request(c.w, c.h, c.columns, c.lines);
        const PagePlacement p = PlacePages(r);
        const Margins m = MarginsOf(r, p);
        EXPECT_NEAR(m.outer[0], m.outer[1], 1e-6);
        EXPECT_NEAR(m.inner[0], m.inner[1], 1e-6);
        EXPECT_NEAR(m.outer[0], m.inner[0], 1e-6) << "centred between the margins";
        EXPECT_NEAR(m.top, m.bottom, 1e-6);
        for (double v : {m.outer[0], m.inner[0], m.top, m.bottom})
            EXPECT_GE(v, 10);
        // The block fills the page one way, or is at its largest size.
        const bool wide = m.outer[0] < 10.5, tall = m.top < 10.5;
        EXPECT_TRUE(wide || tall || p.scale == PageMaxScale) << p.scale;
        EXPECT_DOUBLE_EQ(p.cellWidth, Cell * p.scale);
        EXPECT_DOUBLE_EQ(p.lineHeight, Line * p.scale);
    }
}

TEST(PagePlacement, ShorterLinesAreSetLarger) {
    const double s100 = PlacePages(Request(A4W, A4H, 100, 57)).scale;
    const double s72 = PlacePages(Request(A4W, A4H, 72, 57)).scale;
    EXPECT_GE(s72 / s100, 1.2);
}

// A booklet of 10 sheets at 0.2 mm: each sheet's pages move 0.2 mm more
// toward the fold, the innermost 1.8 mm, at one scale for every sheet; the
// inner margin of the innermost and the outer one of the outermost stay at
// least 10 mm.
TEST(PagePlacement, CreepMovesEachSheetTowardTheFold) {
    const PagePlacement outer = PlacePages(Request(A4W, A4H, 100, 57, 0.2, 0, 10));
    for (int sheet = 0; sheet < 10; ++sheet) {
        SCOPED_TRACE(sheet);
        const PlacementRequest r = Request(A4W, A4H, 100, 57, 0.2, sheet, 10);
        const PagePlacement p = PlacePages(r);
        EXPECT_DOUBLE_EQ(p.scale, outer.scale);
        EXPECT_NEAR((p.originX[0] - outer.originX[0]) / Mm, 0.2 * sheet, 1e-9);
        EXPECT_NEAR((outer.originX[1] - p.originX[1]) / Mm, 0.2 * sheet, 1e-9);
        const Margins m = MarginsOf(r, p);
        for (double v : {m.outer[0], m.outer[1], m.inner[0], m.inner[1]})
            EXPECT_GE(v, 10);
    }
    // Without creep the same sheets do not move.
    EXPECT_DOUBLE_EQ(PlacePages(Request(A4W, A4H, 100, 57, 0, 9, 10)).originX[0],
                     PlacePages(Request(A4W, A4H, 100, 57, 0, 0, 10)).originX[0]);
}

TEST(PagePlacement, MarksStandAtTheFoldsEndsAndCutMarksWhereTheSheetIsTrimmed) {
    std::string c;
    AppendPageMarks(c, Request(A4W, A4H, 100, 57));
    EXPECT_NE(c.find("420.945 586.776 m 420.945 572.603 l"), std::string::npos) << c;
    EXPECT_NE(c.find("420.945 8.504 m 420.945 22.677 l"), std::string::npos) << c;
    EXPECT_EQ(c.find(" 0.000 "), std::string::npos) << "no cut mark on an untrimmed sheet";
    c.clear();
    AppendPageMarks(c, Request(A4W, A4H, 100, 57, 0.5, 4, 10));
    // Four sheets outside it: 2 mm off each fore-edge.
    EXPECT_NE(c.find("5.669 586.776 m 5.669 572.603 l"), std::string::npos) << c;
    EXPECT_NE(c.find("836.221 8.504 m 836.221 22.677 l"), std::string::npos) << c;
}

} // namespace
