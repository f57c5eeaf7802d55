// Draws the printer model's sheets as the pages of a PDF, one A4-landscape
// page per sheet: every character at its printer position, in a monospaced
// font (DejaVu Sans Mono where there is one) scaled across to the pitch, as
// real text (searchable, copyable: each code maps back to its Unicode
// character), the underline as a line.
//
// A page's characters are CP866 bytes in the content stream, mapped to glyph
// numbers by each face's own CMap; the fonts go in at each completion, cut
// down by HarfBuzz to the glyphs used.
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/font_face.h"
#include "output/pdf/font_files.h"
#include "output/pdf/pdf_file.h"

// A4 across, in points.
constexpr double PdfPageWidth = 841.89;
constexpr double PdfPageHeight = 595.28;

struct PdfFace {
    bool tried, loaded;
    FontFace font;
    std::uint16_t glyphs[256]; // of each CP866 byte
    double advance;            // of one character, in ems
    bool used[256];
    bool anyUsed;
    bool changed; // glyphs used since the face was last written
    int type0, cidFont, descriptor, fontFile, encoding; // object numbers, 0 until written
};

// A page drawn but not yet in the file: its content is deflated on a
// thread of its own while the next pages are drawn.
struct PdfPendingPage {
    int contents, page; // object numbers
    std::string content, packed;
    bool packedOk;
};

struct PdfSheetRenderer {
    PdfFile file;
    bool failed;
    std::uint32_t pages;
    PdfFace faces[4]; // EscpBold | EscpItalic
    FaceFile files[4];
    bool looked; // fontconfig has been asked (once per PDF)
    int catalog, pageTree, resources, info;
    int toUnicode; // the Unicode map, written once with the first fonts
    std::vector<int> pageObjects;
    std::vector<PdfPendingPage> drawn;   // the batch being drawn
    std::vector<PdfPendingPage> packing; // the batch before it, being deflated
    std::vector<std::thread> packers;
    std::uint32_t pagesComplete; // pages in the file as last completed
    bool duplex;                 // viewers are asked to print on both sides
};

// Each side is drawn at this scale about the middle of the page, so that
// nothing comes closer than the margin to an edge of the paper that an
// ordinary printer cannot print on; the fold stays in the middle.
constexpr double PdfSideScale = 0.96;
constexpr double PdfMinimumMargin = 5 * 72 / 25.4; // 5 mm

// Starts a PDF written to fd (the renderer does not close fd). False when no
// usable font is found: a monospaced TrueType or CFF font with Cyrillic.
bool PdfRendererOpen(PdfSheetRenderer &r, int fd, bool duplex = true);
// Adds one page. False once anything could not be written.
bool PdfRendererAddSheet(PdfSheetRenderer &r, const EscpSheet &sheet);
// Makes the file a complete PDF of every page added so far: the fonts, the
// page tree and the cross-references, appended as an update after the first
// time. Nothing is written when no page came since the last time. False when
// the PDF is not complete on fd.
bool PdfRendererComplete(PdfSheetRenderer &r);
// The last completion, and the fonts freed; false when the PDF is not
// complete on fd.
bool PdfRendererClose(PdfSheetRenderer &r);
