// Draws the printer model's sheets as the pages of a PDF, one A4-landscape
// page per sheet: every character at its printer position, in DejaVu Sans
// Mono scaled across to the pitch, as real text (searchable, copyable: each
// code maps back to its Unicode character), the underline as a line.
//
// A page's characters are CP866 bytes in the content stream, mapped to glyphs
// by the embedded font's own tables; the fonts go in at the end, cut down to
// the glyphs used.
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/pdf_file.h"
#include "output/pdf/truetype.h"

// A4 across, in points.
constexpr double PdfPageWidth = 841.89;
constexpr double PdfPageHeight = 595.28;

struct PdfFace {
    bool tried, loaded;
    TrueTypeFont font;
    std::uint16_t glyphs[256]; // of each CP866 byte
    double advance;            // of one character, in ems
    bool used[256];
    bool anyUsed;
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
    int catalog, pageTree, resources, info;
    std::vector<int> pageObjects;
    std::vector<PdfPendingPage> drawn;   // the batch being drawn
    std::vector<PdfPendingPage> packing; // the batch before it, being deflated
    std::vector<std::thread> packers;
};

// Starts a PDF written to fd (the renderer does not close fd). False when no
// usable font is found.
bool PdfRendererOpen(PdfSheetRenderer &r, int fd);
// Adds one page. False once anything could not be written.
bool PdfRendererAddSheet(PdfSheetRenderer &r, const EscpSheet &sheet);
// Writes the fonts, the page tree and the cross-references. False when the
// PDF is not complete on fd.
bool PdfRendererClose(PdfSheetRenderer &r);
