// Where each booklet page's block of lines sits on its sheet side, and at
// what scale: the one place that decides it, with the marks around the
// pages. The drawing only takes the answer: it draws every page's lines from
// its block's top left corner, in points of the block, scaled.
//
// The pages are set like a book's: one scale for every side of a print run,
// from the run's widest line and its full page of lines, so that the block
// fills the page between its margins in one direction (never above
// PdfMaxScale); the pages of a spread mirrored (the left page's outer margin
// on the left and its inner one at the fold, the right page's the other way
// round), every margin at least 10 mm, the block centred in what the margins
// leave. The creep moves each sheet's pages toward the fold by the paper's
// thickness for every sheet outside it, within the inner margin, so that the
// trimmed fore-edge comes out straight.
//
// A side that does not say its run's widest line is placed as a stream
// without the print run's facts: from its own ink, at least 100 columns
// wide, and once a side has needed a smaller scale the sides after it keep
// it.
#pragma once
#include <cstdint>
#include <string>

#include "output/job/print_options.h"
#include "output/job/sheet_side.h"

// The sheet's size in points, landscape: A4 is 841.89 x 595.28, Letter 792 x
// 612, A5 595.28 x 419.53, Legal 1008 x 612.
double PdfSheetWidth(PaperSize paper);
double PdfSheetHeight(PaperSize paper);

// What no ink comes nearer to: the paper's edges, and the fold (the gutter
// is within the inner margin). Inside every laser's printable area.
constexpr double PdfOuterMargin = 10 * 72 / 25.4;
constexpr double PdfFoldMargin = 10 * 72 / 25.4;
// The type is never set larger than this times the printer's own size.
constexpr double PdfMaxScale = 1.5;

// A side's block without the run's facts is given at least the width of the
// design's line, 100 columns of the grid.
constexpr int PdfStandardColumns = 100;

// One side to be placed, in points of the block at scale 1.
struct PlacementSide {
    double widest;             // its widest line's ink (with its margin)
    double height;             // from the first line's top to the last one's foot
    std::uint32_t sidesBefore; // sides of the PDF before it (its place in the sheets)
    std::uint16_t pages[2];    // its pages' numbers, 0 for a blank page
    // The print run's facts, the same for each of its sides: its widest line
    // (0: not said, the side is placed from its own ink), the height of a
    // full page of lines, and the side's sheet in its booklet (0 the
    // outermost) of the booklet's sheets, for the creep. From a sheet side
    // (output/job/sheet_side.h): runColumns columns, geometry.slots lines, and
    // its sheet and sheets.
    double runWidest;
    double pageHeight;
    int sheet, sheets;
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

// What a PDF's sides share: the sheet, how it is turned, the creep and the
// marks, and the widest line of the sides so far that said no run's.
struct PlacementState {
    PaperSize paper;
    DuplexMode duplex;
    double widest;
    double creep; // the paper's thickness, points
    bool marks;
};

// A side drawn from its record (output/job/sheet_side.h), whose widest line's
// ink the drawing has measured: the run's facts come from the record, on a
// grid of cells cellPoints wide and lines linePoints apart, a character
// charPoints high.
PlacementSide PlacementSideOf(const SheetSide &side, double widestInk, double cellPoints,
                              double linePoints, double charPoints, std::uint32_t sidesBefore);

void PlacementBegin(PlacementState &state, PaperSize paper, DuplexMode duplex, double creepMm = 0,
                    bool marks = false);
PagePlacement PlaceSide(PlacementState &state, const PlacementSide &side);

// Where the marks are asked for: short fold marks at the fold's two ends
// and, with a creep, cut marks at the corners where this side's sheet is
// trimmed, in the margins, in the sheet's own coordinates (either way up).
void AppendPageMarks(std::string &content, const PlacementState &state, const PlacementSide &side);
