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
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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

// A page drawn but not yet in the file: its content is deflated by one of
// the renderer's packers while the next pages are drawn.
struct PdfPendingPage {
    int contents, page; // object numbers
    std::string content, packed;
    bool packedOk;
    bool done; // deflated (or found not to be), ready for the file
};

// The packers: a few threads, started as pages come faster than they are
// packed and kept until the renderer is closed, that deflate each page as
// soon as it is drawn.
// The pages go into the file in their order as their packing ends.
struct PdfPackQueue {
    std::mutex lock;
    std::condition_variable work, packed;
    std::deque<PdfPendingPage> pages; // drawn, not yet in the file, in order
    std::size_t handedOut = 0;        // of pages, the first ones a packer has taken
    unsigned idle = 0;                // packers waiting for a page
    bool stopping = false;
    std::vector<std::thread> threads;
    ~PdfPackQueue();
};

struct PdfSheetRenderer {
    PdfFile file;
    bool failed;
    std::uint32_t pages;
    PdfFace faces[4]; // EscpBold | EscpItalic
    FaceFile files[4];
    bool looked;       // fontconfig has been asked (once per PDF)
    bool warm = false; // the faces were looked for before the PDF began
    int catalog, pageTree, resources, info;
    std::vector<int> pageObjects;
    std::unique_ptr<PdfPackQueue> packers;
    std::uint32_t sinceFlush;    // pages written since the file was last flushed
    std::uint32_t pagesComplete; // pages in the file as last completed
    PdfLayout layout;
    double width, height;     // of a page, in points
    PlacementState placement; // where the pages go, and what the sides so far settled
    std::string brokenFont;   // a font file HarfBuzz could not cut down (a damaged table)
    std::string created;      // D:YYYYMMDDHHmmSS+HH'mm', when the PDF was begun
};

// Before the PDF's file is known: the fonts looked for, the regular face
// read and the libraries the pages need opened, for PdfRendererOpen to find.
void PdfRendererWarmUp(PdfSheetRenderer &r);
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
