// Where each booklet page of a sheet side sits on the PDF page and at what
// scale. The drawing asks this unit once per side and draws each page's
// lines from the page's origin, in the printer's points times the scale.
#pragma once

// A side's block of lines as the printer would print it, in points: as wide
// as its widest line and as tall as its lines (0 when the side is blank).
struct PageBlock {
    double width, height;
};

// The sheet's size in points, landscape.
struct SheetSize {
    double width, height;
};

// Both pages share one scale. A page's origin is where its column 0 of its
// top line begins: origin x from the sheet's left edge, origin y from its
// bottom edge (the PDF's own coordinates), the block running down from it.
struct PagePlacement {
    double scale;
    double originX[2]; // 0 the left page, 1 the right
    double originY;
};

PagePlacement PlacePages(SheetSize sheet, PageBlock block);
