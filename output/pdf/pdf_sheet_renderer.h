// Draws the printer model's sheets as the pages of a PDF, one landscape page
// of the paper in use per sheet side. Each booklet page of the side gets a
// half of its own, set as the page placement says (mirrored margins of at
// least 10 mm, one scale for a print run from its widest line), every
// character in its printer column of its page, in a monospaced font (DejaVu
// Sans Mono where there is one) scaled across to the pitch, as real text
// (searchable, copyable), the underline as a line.
//
// The text is shown in two-byte codes (Identity-H) that are CIDs: for a
// TrueType face a CID is the CP866 byte, mapped to its glyph by the
// CIDToGIDMap; for a CFF face the CID is the glyph's number, as the standard
// has it for a CFF that is not CID-keyed. Each face has its ToUnicode map, so
// every reader extracts the same letters. The fonts go in at each
// completion, cut down by HarfBuzz to the glyphs used.
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/font_face.h"
#include "output/pdf/font_files.h"
#include "output/pdf/page_placement.h"
#include "output/pdf/pdf_file.h"
#include "output/print_options.h"

// How the sheets are made: the paper, and how a sheet is turned over
// (Long: every back side is drawn turned 180°, for a printer that flips on
// the long edge).
struct PdfLayout {
    PaperSize paper = PaperSize::A4;
    DuplexMode duplex = DuplexMode::Short;
    double creepMm = 0; // the paper's thickness: see the page placement
    bool marks = false; // fold marks, and cut marks with a creep
    // The document's title (UTF-8: the text's file name) and language ("ru";
    // empty where not known).
    std::string title, language;
};

struct PdfFace {
    bool tried, loaded;
    FontFace font;
    std::uint16_t glyphs[256]; // of each CP866 byte
    std::uint16_t codes[256];  // the CID each CP866 byte is shown as
    double advance;            // of one character, in ems
    bool used[256];
    bool anyUsed;
    bool changed; // glyphs used since the face was last written
    int type0, cidFont, descriptor, fontFile, toUnicode, cidToGid; // objects, 0 until written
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
    std::vector<int> pageObjects;
    std::vector<PdfPendingPage> drawn;   // the batch being drawn
    std::vector<PdfPendingPage> packing; // the batch before it, being deflated
    std::vector<std::thread> packers;
    std::uint32_t pagesComplete; // pages in the file as last completed
    PdfLayout layout;
    double width, height;     // of a page, in points
    PlacementState placement; // where the pages go, and what the sides so far settled
    std::string brokenFont;   // a font file HarfBuzz could not cut down (a damaged table)
    std::string created;      // D:YYYYMMDDHHmmSS+HH'mm', when the PDF was begun
};

// Starts a PDF written to fd (the renderer does not close fd). False when no
// usable font is found: a monospaced TrueType or CFF font with Cyrillic.
bool PdfRendererOpen(PdfSheetRenderer &r, int fd, const PdfLayout &layout = {});
// Adds one page. False once anything could not be written.
bool PdfRendererAddSheet(PdfSheetRenderer &r, const EscpSheet &sheet);
// Makes the file a complete PDF of every page added so far, in whole sheets
// (a front side alone gets its blank back, so that the next pages start on a
// new sheet): the fonts, the page tree and the cross-references, appended as
// an update after the first time. Nothing is written when no page came since
// the last time. False when the PDF is not complete on fd.
bool PdfRendererComplete(PdfSheetRenderer &r);
// The last completion, and the fonts freed; false when the PDF is not
// complete on fd.
bool PdfRendererClose(PdfSheetRenderer &r);
