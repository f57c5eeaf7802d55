// The content stream of one sheet side, drawn from the side's record: each
// page's lines laid out on the grid (output/pdf/line_layout.h), placed where
// the page placement puts the page, shown as text in the PDF's fonts (one
// text object a page, a line in one string where its glyphs stand on the
// grid, numbers in a TJ array only where one does not), right-to-left and
// reordered runs with their text as ActualText, the underline as a bar.
#pragma once
#include <string>

#include "output/job/sheet_side.h"
#include "output/pdf/pdf_sheet_renderer.h"

// Appends the side's content to c, where the page placement puts the pages
// (output/pdf/page_placement.h). Marks the glyphs used in the fonts, and
// counts the
// characters no font has (r.missing); r.pages is the number of sides before
// this one.
void PdfDrawSide(PdfSheetRenderer &r, const SheetSide &side, std::string &c);
