// Where each booklet page's block of lines sits on its sheet side, and at
// what scale: the one place that decides it. The drawing only takes the
// answer: it draws every page's lines from its block's top left corner, in
// points of the block, scaled.
//
// Today's placement: each page has a half of its own, at least 8 mm from
// the fold and 5 mm from the outer edges; both pages of a side are scaled
// alike (never above the printer's own size) so that the widest line fits
// its half and the block of lines the paper's height, and centred there.
// Once a side has needed a smaller scale, the sides after it keep it, so
// that a booklet's pages do not change size with their lines.
#pragma once
#include <cstdint>

#include "output/print_options.h"

// The sheet's size in points, landscape: A4 is 841.89 x 595.28, Letter 792 x
// 612.
double PdfSheetWidth(PaperSize paper);
double PdfSheetHeight(PaperSize paper);

// What no ink comes nearer to: the paper's edges, and the fold.
constexpr double PdfOuterMargin = 5 * 72 / 25.4;
constexpr double PdfFoldMargin = 8 * 72 / 25.4;

// A page's block is given at least the width of the design's line, 100
// columns of the grid, so that a side of short lines is drawn at the size of
// the rest.
constexpr int PdfStandardColumns = 100;

// One side to be placed, in points of the block at scale 1.
struct PlacementSide {
    double widest;             // its widest line's ink (with its margin)
    double height;             // from the first line's top to the last one's foot
    std::uint32_t sidesBefore; // sides of the PDF before it (its place in the sheets)
    std::uint16_t pages[2];    // its pages' numbers, 0 for a blank page
};

struct PagePlacement {
    double scale;   // of both pages' blocks
    double left[2]; // each page's block's left edge, points from the sheet's left
    double top;     // the blocks' top, points from the sheet's foot
    // Drawn turned 180° about the sheet's centre: a back side for a printer
    // that turns the sheet on its long edge comes out as the short edge
    // would have it.
    bool turned;
};

// What a run of sides has settled so far (the widest line, which only
// grows).
struct PlacementState {
    PaperSize paper;
    DuplexMode duplex;
    double widest;
};

void PlacementBegin(PlacementState &state, PaperSize paper, DuplexMode duplex);
PagePlacement PlaceSide(PlacementState &state, const PlacementSide &side);
