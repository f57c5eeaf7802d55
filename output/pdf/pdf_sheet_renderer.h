// Draws the sheet sides as the pages of a PDF, one landscape page of the
// paper in use per side, each booklet page where the page placement puts it
// (output/pdf/page_placement.h), every character in its cells of the page's
// grid, as real text (searchable, copyable, in reading order), the
// underline as a bar. The fonts go in at each completion, cut down by
// HarfBuzz to the glyphs used (output/pdf/pdf_fonts.h).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/job/print_options.h"
#include "output/job/sheet_side.h"
#include "output/pdf/page_placement.h"
#include "output/pdf/pdf_file.h"
#include "output/pdf/pdf_fonts.h"

// How the sheets are made: the paper, how a sheet is turned over (Long:
// every back side is drawn turned 180°, for a printer that flips on the long
// edge), and the monospaced family asked for ("" for the default).
struct PdfLayout {
    PaperSize paper = PaperSize::A4;
    DuplexMode duplex = DuplexMode::Short;
    double creepMm = 0; // the paper's thickness: see the page placement
    bool marks = false; // fold marks, and cut marks with a creep
    // The document's title (UTF-8: the text's file name) and language ("ru";
    // empty where not known).
    std::string title, language;
    std::string family;
    // The family's face as the program found it in the answer kept from an
    // earlier run (no path: the renderer looks for it), and its family.
    FaceFile face{};
    std::string faceFamily;
    std::string ideographLanguage; // the text's ideographs', for their forms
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
    PdfFonts fonts;
    PlacementState placement; // where the pages go, and what the sides so far settled
    unsigned long missing;    // characters drawn that no installed font has
    int catalog, pageTree, resources, info;
    std::vector<int> pageObjects;
    std::unique_ptr<PdfPackQueue> packers;
    std::uint32_t sinceFlush;    // pages written since the file was last flushed
    std::uint32_t pagesComplete; // pages in the file as last completed
    PdfLayout layout;
    double width, height; // of a page, in points
    std::string created;  // D:YYYYMMDDHHmmSS+HH'mm', when the PDF was begun
};

// Before the PDF's file is known: the libraries the pages need opened, for
// PdfRendererOpen to find, while the program reads the text and looks the
// face up in the answer kept from an earlier run.
void PdfRendererWarmUp(PdfSheetRenderer &r);
// Starts a PDF written to fd (the renderer does not close fd). False when no
// usable font is found: a monospaced TrueType or CFF font with Cyrillic.
// r.fonts.family then says which family the pages are set in.
bool PdfRendererOpen(PdfSheetRenderer &r, int fd, const PdfLayout &layout = {});
// Adds one page. False once anything could not be written.
bool PdfRendererAddSide(PdfSheetRenderer &r, const SheetSide &side);
// Makes the file a complete PDF of every page added so far, in whole sheets
// (a front side alone gets its blank back, so that the next pages start on a
// new sheet): the fonts, the page tree and the cross-references, appended as
// an update after the first time. Nothing is written when no page came since
// the last time. False when the PDF is not complete on fd.
bool PdfRendererComplete(PdfSheetRenderer &r);
// The last completion, and the fonts freed; false when the PDF is not
// complete on fd.
bool PdfRendererClose(PdfSheetRenderer &r);
