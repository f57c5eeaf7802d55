#include <gtest/gtest.h>

#include <string>

#include "output/pdf/page_placement.h"

namespace {

constexpr double Mm = 72 / 25.4;
// The printer's condensed column and line, in points.
constexpr double Cell = 42 * 72.0 / 720, Line = 8;

// A side of a run whose widest line has `columns` columns and whose page
// `lines` lines, placed.
struct Placed {
    PlacementState state;
    PlacementSide side;
    PagePlacement at;
    double width, height, box; // the sheet's, and the block's width as placed
};
Placed Place(PaperSize paper, int columns, int lines, double creepMm = 0, int sheet = 0,
             int sheets = 1) {
    Placed p{};
    PlacementBegin(p.state, paper, DuplexMode::Short, creepMm, true);
    p.side.runWidest = columns * Cell;
    p.side.widest = p.side.runWidest;
    p.side.pageHeight = p.side.height = (lines - 1) * Line + 9;
    p.side.sheet = sheet;
    p.side.sheets = sheets;
    p.at = PlaceSide(p.state, p.side);
    p.width = PdfSheetWidth(paper);
    p.height = PdfSheetHeight(paper);
    p.box = p.side.runWidest * p.at.scale;
    return p;
}

// The margins of a placed page, in mm.
struct Margins {
    double outer[2], inner[2], top, bottom;
};
Margins MarginsOf(const Placed &p) {
    const double fold = p.width / 2;
    Margins m;
    m.outer[0] = p.at.left[0] / Mm;
    m.inner[0] = (fold - p.at.left[0] - p.box) / Mm;
    m.inner[1] = (p.at.left[1] - fold) / Mm;
    m.outer[1] = (p.width - p.at.left[1] - p.box) / Mm;
    m.top = (p.height - p.at.top) / Mm;
    m.bottom = (p.at.top - (p.side.pageHeight + 1) * p.at.scale) / Mm;
    return m;
}

TEST(PagePlacement, MirroredCentredAndNoMarginUnderTenMillimetres) {
    struct Case {
        const char *what;
        PaperSize paper;
        int columns, lines;
    } cases[] = {
        {"A4, 100 columns, 57 lines", PaperSize::A4, 100, 57},
        {"A4, 72 columns", PaperSize::A4, 72, 57},
        {"Letter, 110 columns (a margin of 10)", PaperSize::Letter, 110, 57},
        {"A4, few short lines", PaperSize::A4, 20, 10},
        {"A4, one column", PaperSize::A4, 1, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Placed p = Place(c.paper, c.columns, c.lines);
        const Margins m = MarginsOf(p);
        EXPECT_NEAR(m.outer[0], m.outer[1], 1e-6);
        EXPECT_NEAR(m.inner[0], m.inner[1], 1e-6);
        EXPECT_NEAR(m.outer[0], m.inner[0], 1e-6) << "centred between the margins";
        EXPECT_NEAR(m.top, m.bottom, 1e-6);
        for (double v : {m.outer[0], m.inner[0], m.top, m.bottom})
            EXPECT_GE(v, 10);
        // The block fills the page one way, or is at its largest size.
        const bool wide = m.outer[0] < 10.5, tall = m.top < 10.5;
        EXPECT_TRUE(wide || tall || p.at.scale == PdfMaxScale) << p.at.scale;
    }
}

TEST(PagePlacement, ShorterLinesAreSetLargerAndEverySideOfARunAlike) {
    const double s100 = Place(PaperSize::A4, 100, 57).at.scale;
    const double s72 = Place(PaperSize::A4, 72, 57).at.scale;
    EXPECT_GE(s72 / s100, 1.2);
    // A side of short lines, or a page short of lines, in a run of wide ones.
    Placed p = Place(PaperSize::A4, 100, 57);
    p.side.widest = 30 * Cell;
    p.side.height = 5 * Line;
    const PagePlacement later = PlaceSide(p.state, p.side);
    EXPECT_DOUBLE_EQ(later.scale, p.at.scale);
    EXPECT_DOUBLE_EQ(later.top, p.at.top);
    EXPECT_DOUBLE_EQ(later.left[1], p.at.left[1]);
}

// A booklet of 10 sheets at 0.2 mm: each sheet's pages move 0.2 mm more
// toward the fold, the innermost 1.8 mm, at one scale for every sheet; the
// inner margin of the innermost and the outer one of the outermost stay at
// least 10 mm.
TEST(PagePlacement, CreepMovesEachSheetTowardTheFold) {
    const Placed outer = Place(PaperSize::A4, 100, 57, 0.2, 0, 10);
    for (int sheet = 0; sheet < 10; ++sheet) {
        SCOPED_TRACE(sheet);
        const Placed p = Place(PaperSize::A4, 100, 57, 0.2, sheet, 10);
        EXPECT_DOUBLE_EQ(p.at.scale, outer.at.scale);
        EXPECT_NEAR((p.at.left[0] - outer.at.left[0]) / Mm, 0.2 * sheet, 1e-9);
        EXPECT_NEAR((outer.at.left[1] - p.at.left[1]) / Mm, 0.2 * sheet, 1e-9);
        const Margins m = MarginsOf(p);
        for (double v : {m.outer[0], m.outer[1], m.inner[0], m.inner[1]})
            EXPECT_GE(v, 10);
    }
    EXPECT_DOUBLE_EQ(Place(PaperSize::A4, 100, 57, 0, 9, 10).at.left[0],
                     Place(PaperSize::A4, 100, 57, 0, 0, 10).at.left[0])
        << "without creep no sheet moves";
}

TEST(PagePlacement, MarksStandAtTheFoldsEndsAndCutMarksWhereTheSheetIsTrimmed) {
    std::string c;
    Placed p = Place(PaperSize::A4, 100, 57);
    AppendPageMarks(c, p.state, p.side);
    EXPECT_NE(c.find("420.945 586.776 m 420.945 572.603 l"), std::string::npos) << c;
    EXPECT_NE(c.find("420.945 8.504 m 420.945 22.677 l"), std::string::npos) << c;
    EXPECT_EQ(c.find(" 0.000 "), std::string::npos) << "no cut mark on an untrimmed sheet";
    c.clear();
    p = Place(PaperSize::A4, 100, 57, 0.5, 4, 10);
    AppendPageMarks(c, p.state, p.side);
    // Four sheets outside it: 2 mm off each fore-edge.
    EXPECT_NE(c.find("5.669 586.776 m 5.669 572.603 l"), std::string::npos) << c;
    EXPECT_NE(c.find("836.221 8.504 m 836.221 22.677 l"), std::string::npos) << c;
    c.clear();
    p.state.marks = false;
    AppendPageMarks(c, p.state, p.side);
    EXPECT_EQ(c, "");
}

// A stream that says no run's facts is placed from its ink, at least 100
// columns wide, and a wider side makes the sides after it smaller, never
// larger again.
TEST(PagePlacement, WithoutTheRunsFactsTheScaleOnlyShrinks) {
    PlacementState state;
    PlacementBegin(state, PaperSize::A4, DuplexMode::Long);
    PlacementSide side{};
    side.height = 56 * Line + 9;
    side.widest = 40 * Cell;
    const double first = PlaceSide(state, side).scale;
    EXPECT_DOUBLE_EQ(first, Place(PaperSize::A4, 100, 57).at.scale);
    side.widest = 120 * Cell;
    side.sidesBefore = 1;
    const PagePlacement wide = PlaceSide(state, side);
    EXPECT_LT(wide.scale, first);
    EXPECT_TRUE(wide.turned) << "a back side for a long-edge flip";
    side.widest = 40 * Cell;
    side.sidesBefore = 2;
    EXPECT_DOUBLE_EQ(PlaceSide(state, side).scale, wide.scale);
}

} // namespace

namespace {

// A side's record gives the run's facts: a side of short lines in a run of
// wide ones is placed as the wide ones are.
TEST(PagePlacement, ASidesRecordGivesTheRunsFacts) {
    SheetSide side{};
    side.geometry.slots = 57;
    side.runColumns = 100;
    side.sheet = 3;
    side.sheets = 10;
    side.pages[LeftPage] = 8;
    const PlacementSide s = PlacementSideOf(side, 30 * Cell, Cell, Line, 9, 7);
    EXPECT_DOUBLE_EQ(s.runWidest, 100 * Cell);
    EXPECT_DOUBLE_EQ(s.height, 56 * Line + 9);
    EXPECT_EQ(s.sheet, 3);
    EXPECT_EQ(s.sheets, 10);
    EXPECT_EQ(s.sidesBefore, 7u);
    EXPECT_EQ(s.pages[0], 8);
    PlacementState state;
    PlacementBegin(state, PaperSize::A4, DuplexMode::Short);
    EXPECT_DOUBLE_EQ(PlaceSide(state, s).scale, Place(PaperSize::A4, 100, 57).at.scale);
}

} // namespace
