// The content stream of one sheet side: the model's runs are split at each
// line's half end into the left and the right booklet page, both pages are
// scaled alike into their halves between the outer margins and the fold,
// and drawn as text in their faces, the underline as filled bars.
#pragma once
#include <cstdint>
#include <string>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/pdf_sheet_renderer.h"

// A page is given at least the width of the design's line, 100 condensed
// columns, so that a side of short lines is drawn at the size of the rest.
constexpr std::int32_t PdfStandardPageWidth = 100 * EscpCondensedPitch;

// Appends the side's content to c. Widens r.widest for the sides after it,
// marks the glyphs used in the faces, and turns a back side for a long-edge
// flip (r.pages is the number of sides before this one).
void PdfDrawSide(PdfSheetRenderer &r, const EscpSheet &sheet, std::string &c);
