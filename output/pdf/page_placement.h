// Where each booklet page of a sheet side sits on the PDF page and at what
// scale, and the marks around the pages. The drawing asks this unit once per
// side and draws each page's lines from the page's origin, a column being
// cellWidth and a line lineHeight points.
//
// The pages are set like a book's: one scale for every side of a print run,
// from the run's widest line and its lines per page, so that the block fills
// the page between its margins in one direction; the pages of a spread
// mirrored (the left page's outer margin on the left, its inner one at the
// fold, the right page's the other way round), every margin at least 10 mm,
// the block centred in what the margins leave. The creep moves each sheet's
// pages toward the fold by the paper's thickness for every sheet outside it,
// within the inner margin, so that the trimmed fore-edge comes out straight.
#pragma once
#include <string>

// The sheet's size in points, landscape.
struct SheetSize {
    double width, height;
};

// What sets a run's pages, in points as the printer makes them (scale 1).
struct PlacementRequest {
    SheetSize sheet;
    double blockWidth, blockHeight; // the run's widest line, and all the page's lines
    double cellWidth, lineHeight;   // of one column and one line
    double creep;                   // the paper's thickness (0: none)
    int sheetIndex, sheets;         // the side's sheet in its booklet, 0 the outermost
};

// A page's origin is where column 0 of its first line begins (its top left):
// x from the sheet's left edge, y from its bottom edge (the PDF's own
// coordinates), the lines running down from it.
struct PagePlacement {
    double scale;
    double originX[2]; // 0 the left page, 1 the right
    double originY;
    double cellWidth, lineHeight; // scaled
};

// Every margin is at least this, in points: inside every laser's printable
// area, and the fold's gutter within the inner margin.
constexpr double PageMinMargin = 10 * 72 / 25.4;
// The type is never set larger than this times the printer's own size.
constexpr double PageMaxScale = 1.5;

PagePlacement PlacePages(const PlacementRequest &r);

// Short fold marks at the fold's two ends and, with a creep, cut marks at the
// corners where this sheet's fore-edge is trimmed; drawn in the sheet's own
// coordinates, outside every margin's text.
void AppendPageMarks(std::string &content, const PlacementRequest &r);
