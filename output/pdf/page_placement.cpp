#include "output/pdf/page_placement.h"

#include <algorithm>
#include <cstdio>

namespace {

// Room left for glyphs that reach a little past their cell, and for the
// box-drawing strokes below the last line.
constexpr double InkSlack = 1.0;
constexpr double GlyphOverhang = 1.0;

constexpr double Mm = 72 / 25.4;
// The marks stand between 3 and 8 mm from the paper's edge, in the margin.
constexpr double MarkFrom = 3 * Mm, MarkTo = 8 * Mm;
constexpr double MarkWidth = 0.5;

// A column of the printer's condensed line, in points.
constexpr double ColumnPoints = 42 * 72.0 / 720;

void Append(std::string &s, double v) {
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.3f", v);
    s.append(b, static_cast<std::size_t>(n));
}

void Line(std::string &c, double x0, double y0, double x1, double y1) {
    Append(c, x0);
    c += ' ';
    Append(c, y0);
    c += " m ";
    Append(c, x1);
    c += ' ';
    Append(c, y1);
    c += " l\n";
}

int SheetOf(const PlacementSide &side) {
    return std::clamp(side.sheet, 0, std::max(side.sheets - 1, 0));
}

// How far the innermost sheet's pages move.
double WidestCreep(const PlacementState &state, const PlacementSide &side) {
    return state.creep > 0 && side.sheets > 1 ? state.creep * (side.sheets - 1) : 0;
}

} // namespace

// The sheet lies on its long edge, a page in each half.
double PdfSheetWidth(PaperSize paper) {
    switch (paper) {
    case PaperSize::Letter:
        return 792;
    case PaperSize::A5:
        return 595.28;
    case PaperSize::Legal:
        return 1008;
    case PaperSize::A4:
        break;
    }
    return 841.89;
}

double PdfSheetHeight(PaperSize paper) {
    switch (paper) {
    case PaperSize::Letter:
    case PaperSize::Legal:
        return 612;
    case PaperSize::A5:
        return 419.53;
    case PaperSize::A4:
        break;
    }
    return 595.28;
}

PlacementSide PlacementSideOf(const SheetSide &side, double widestInk, double cellPoints,
                              double linePoints, double charPoints, std::uint32_t sidesBefore) {
    PlacementSide s{};
    s.widest = widestInk;
    s.height = (side.geometry.slots - 1) * linePoints + charPoints;
    s.sidesBefore = sidesBefore;
    s.pages[0] = side.pages[LeftPage];
    s.pages[1] = side.pages[RightPage];
    s.runWidest = side.runColumns * cellPoints;
    s.pageHeight = s.height;
    s.sheet = side.sheet;
    s.sheets = side.sheets;
    return s;
}

void PlacementBegin(PlacementState &state, PaperSize paper, DuplexMode duplex, double creepMm,
                    bool marks) {
    state.paper = paper;
    state.duplex = duplex;
    state.widest = PdfStandardColumns * ColumnPoints;
    state.creep = creepMm > 0 ? creepMm * Mm : 0;
    state.marks = marks;
}

PagePlacement PlaceSide(PlacementState &state, const PlacementSide &side) {
    const double width = PdfSheetWidth(state.paper), height = PdfSheetHeight(state.paper);
    double blockWidth, blockHeight;
    if (side.runWidest > 0) {
        // The run's facts: every side alike. A side whose ink reaches further
        // (no line of the run should) is made to fit rather than cut.
        blockWidth = std::max(side.runWidest, side.widest);
        blockHeight = std::max(side.pageHeight, side.height) + GlyphOverhang;
    } else {
        state.widest = std::max(state.widest, side.widest);
        blockWidth = state.widest;
        blockHeight = side.height > 0 ? side.height + GlyphOverhang : 0;
    }
    const double margin = PdfOuterMargin + InkSlack;
    const double spread = WidestCreep(state, side);
    // The widest creep is kept out of the room, so that the innermost sheet's
    // pages keep their inner margin and the outermost's their outer one.
    const double roomWide = std::max(1.0, width / 2 - 2 * margin - spread);
    const double roomHigh = std::max(1.0, height - 2 * margin);
    double scale = std::min(PdfMaxScale, roomWide / blockWidth);
    if (blockHeight > 0) scale = std::min(scale, roomHigh / blockHeight);
    const double box = blockWidth * scale;
    const double creep = state.creep > 0 ? std::min(state.creep * SheetOf(side), spread) : 0;
    PagePlacement p{};
    p.scale = scale;
    // The left page's block from its outer margin, moved toward the fold by
    // the creep; the right page is its mirror image about the fold.
    p.left[0] = margin + (roomWide - box) / 2 + creep;
    p.left[1] = width - p.left[0] - box;
    p.top = height - (height - blockHeight * scale) / 2;
    p.turned = state.duplex == DuplexMode::Long && side.sidesBefore % 2 == 1;
    return p;
}

void AppendPageMarks(std::string &c, const PlacementState &state, const PlacementSide &side) {
    if (!state.marks) return;
    const double w = PdfSheetWidth(state.paper), h = PdfSheetHeight(state.paper);
    c += "q 0 G ";
    Append(c, MarkWidth);
    c += " w [] 0 d\n";
    Line(c, w / 2, h - MarkFrom, w / 2, h - MarkTo);
    Line(c, w / 2, MarkFrom, w / 2, MarkTo);
    // Nested in the booklet, a sheet stands out at the fore-edge by the
    // paper of the sheets outside it: it is trimmed there.
    const double trim = state.creep > 0 ? state.creep * SheetOf(side) : 0;
    if (trim > 0) {
        for (const double x : {trim, w - trim}) {
            Line(c, x, h - MarkFrom, x, h - MarkTo);
            Line(c, x, MarkFrom, x, MarkTo);
        }
    }
    c += "S Q\n";
}
