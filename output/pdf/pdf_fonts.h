// The faces a PDF's text is shown in: each loaded once per PDF from the file
// fontconfig found for it, its bytes shown as two-byte CIDs, and written at
// each completion as its Type 0 font, CID font, descriptor, embedded subset
// and maps (see the sheet renderer for why the CIDs are what they are).
#pragma once
#include <cstddef>
#include <string>

#include "output/pdf/pdf_sheet_renderer.h"

// The name each face (EscpBold | EscpItalic) has in the pages' resources.
inline constexpr const char *PdfFaceResource[4] = {"/F0", "/F1", "/F2", "/F3"};

// Loads the face on its first use in this PDF; false when its file is
// missing or it lacks the letters the pages are made of, one width each.
bool PdfLoadFace(PdfSheetRenderer &r, int face);
// The face itself, or the regular one standing in for one that cannot be
// loaded.
int PdfUsableFace(PdfSheetRenderer &r, int face);
// Appends the face's codes for n CP866 bytes, escaped for a PDF string.
void PdfAppendCodes(std::string &s, const PdfFace &f, const char *text, std::size_t n);
// Writes the face's objects with the glyphs used so far (again, under the
// same numbers, at a later completion). False when HarfBuzz cannot cut the
// face down: r.brokenFont names its file.
bool PdfWriteFace(PdfSheetRenderer &r, int face);
