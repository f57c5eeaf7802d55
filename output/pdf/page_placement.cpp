#include "output/pdf/page_placement.h"

#include <algorithm>

#include "output/pdf/pdf_fonts.h"

namespace {

// Room left for glyphs that reach a little past their cell, and for the
// box-drawing strokes below the last line.
constexpr double InkSlack = 1.0;
constexpr double GlyphOverhang = 1.0;

} // namespace

double PdfSheetWidth(PaperSize paper) {
    return paper == PaperSize::Letter ? 792 : 841.89;
}

double PdfSheetHeight(PaperSize paper) {
    return paper == PaperSize::Letter ? 612 : 595.28;
}

void PlacementBegin(PlacementState &state, PaperSize paper, DuplexMode duplex) {
    state.paper = paper;
    state.duplex = duplex;
    state.widest = PdfStandardColumns * PdfCellPoints;
}

PagePlacement PlaceSide(PlacementState &state, const PlacementSide &side) {
    const double width = PdfSheetWidth(state.paper), height = PdfSheetHeight(state.paper);
    state.widest = std::max(state.widest, side.widest);
    PagePlacement p{};
    const double room = width / 2 - PdfFoldMargin - PdfOuterMargin - 2 * InkSlack;
    p.scale = std::min(1.0, room / state.widest);
    const double tall = side.height + GlyphOverhang;
    p.scale = std::min(p.scale, (height - 2 * PdfOuterMargin) / tall);
    const double box = state.widest * p.scale;
    p.top = height - (height - tall * p.scale) / 2;
    p.left[0] = PdfOuterMargin + InkSlack + (room - box) / 2;
    p.left[1] = width / 2 + PdfFoldMargin + InkSlack + (room - box) / 2;
    p.turned = state.duplex == DuplexMode::Long && side.sidesBefore % 2 == 1;
    return p;
}
