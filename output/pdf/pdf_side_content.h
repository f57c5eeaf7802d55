// The content stream of one sheet side: the model's runs are split at each
// line's half end into the left and the right booklet page, both pages are
// scaled alike into their halves between the outer margins and the fold,
// and drawn as text in their faces, the underline as filled bars.
#pragma once
#include <cstdint>
#include <string>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/pdf_sheet_renderer.h"

// Appends the side's content to c, where the page placement puts the pages
// (output/pdf/page_placement.h). Marks the glyphs used in the faces; r.pages
// is the number of sides before this one.
void PdfDrawSide(PdfSheetRenderer &r, const EscpSheet &sheet, std::string &c);
