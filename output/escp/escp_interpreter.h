// A model of the printer the program was made for: a 9-pin Epson with a wide
// carriage and the Russian (CP866) character ROM, fed A4 paper sideways.
//
// The interpreter reads an ESC/P byte stream, in chunks of any size, and lays
// out what that printer puts on paper: a sequence of sheets, each a list of
// runs of characters at printer positions. It draws nothing itself; the PDF
// writer turns the sheets into pages.
//
// Units: horizontally 1/720 inch (10 cpi is 72, condensed 17.14 cpi is 42),
// vertically 1/216 inch (the 9-pin's finest paper feed; ESC A n is 3n).
//
// The same model stands for a 24-pin printer (twentyFourPin): there ESC A n
// feeds n/60 inch and ESC 3, ESC J and ESC j n/180 inch, rounded to the
// nearest 1/216 (ESC 3 20 is exactly 8/72 inch). ESC 7 makes the codes
// 0x80-0x9F control codes, as the printer's own setting may; ESC 6 and
// ESC @ make them printable again, the set-up the program's stream assumes.
// Positions are on the paper: x from its left edge, y from its top edge.
//
// How the paper edges are met, as the printer meets them:
//  - A character that would pass the right margin (13.6 inch of carriage at
//    most) makes the printer return and feed a line first, then print it: the
//    text wraps onto the next line.
//  - The carriage is wider than the paper: what is printed past the paper's
//    right edge lands on the platen and is lost (counted, not placed).
//  - A feed past the bottom of the sheet, or a line that would not fit above
//    it, ejects the sheet; printing goes on at the top of the next one.
// So no placed character ever lies outside its sheet, unless the carriage
// is boundless (below), as the PDF has it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int EscpUnitsPerInchX = 720;
constexpr int EscpUnitsPerInchY = 216;

// A4 across: 297 mm wide, 210 mm from top to bottom.
constexpr int EscpPaperWidth = 8418;
constexpr int EscpPaperLength = 1785;
// Printable width of the wide carriage: 136 columns at 10 cpi, 233 condensed.
constexpr int EscpCarriageWidth = 9792;
// The paper lies so that column 100 of a condensed line (two A5 pages of 100
// columns side by side) falls on the fold in the middle of the sheet.
constexpr int EscpCondensedPitch = 42;
constexpr int EscpPaperOffset = EscpPaperWidth / 2 - 100 * EscpCondensedPitch;
// A character is 9 dots of 1/72 inch high.
constexpr int EscpCharHeight = 27;

enum EscpAttribute : std::uint8_t {
    EscpBold = 1, // emphasized or double-strike
    EscpItalic = 2,
    EscpUnderline = 4,   // blanks included
    EscpDoubleWidth = 8, // the pitch already holds the doubled advance
};

// Characters printed one after another on one line with one pitch and one set
// of attributes. Blanks are part of a run (an underline passes under them).
struct EscpRun {
    std::int32_t x;      // left edge of the first character, from the paper's left edge
    std::int32_t y;      // top of the characters, from the sheet's top edge
    std::uint16_t pitch; // advance from one character to the next
    std::uint8_t attributes;
    std::uint32_t start;  // first byte in EscpSheet::text
    std::uint32_t length; // number of characters
};

// Where a printed line's left page ends: the print head's place when the
// line's half mark came.
struct EscpHalfEnd {
    std::int32_t y; // the line's top, from the sheet's top edge
    std::int32_t x; // from the paper's left edge
};

// The print run's mark between the two pages of a line, for a destination
// that draws the sheets with this model (a PDF): an extended command of no
// data (ESC ( ~ 0 0), which a printer skips as one it does not know.
inline constexpr std::string_view EscpHalfMark("\x1B(~\x00\x00", 5);

struct EscpSheet {
    std::vector<EscpRun> runs;
    std::string text;                // the CP866 bytes of all runs, one per character
    std::vector<EscpHalfEnd> halves; // of the lines that were marked, in order
};

// Called for every sheet that comes out of the printer, in order. The sheet is
// reused after the call.
using EscpSheetSink = void (*)(void *context, const EscpSheet &sheet);

enum class EscpParse : std::uint8_t { Text, Command, Parameters, SkipData, SkipToNul, RasterRle };

struct EscpInterpreter {
    EscpSheetSink sink;
    void *context;
    EscpSheet sheet;
    std::uint32_t sheetsOut;
    std::uint64_t lostCharacters; // printed beyond the paper's right edge

    // Print head and paper.
    std::int32_t x; // from the carriage's column 0
    std::int32_t y; // from the sheet's top
    std::int32_t leftMargin, rightMargin;
    std::int32_t lineSpacing;
    std::int32_t tabs[32]; // horizontal tab stops in columns, ascending
    std::uint8_t tabCount;

    bool twentyFourPin; // set after EscpInit
    // Set after EscpInit, for a PDF, which lays each page out in its own
    // half: the paper and the carriage have no right edge, so nothing is
    // lost past the paper or wrapped at the carriage's end.
    bool boundless;
    bool upperControls; // 0x80-0x9F act as the control codes 0x00-0x1F

    // Print mode.
    bool elite, fifteenCpi, condensed, doubleWidth, oneLineDoubleWidth;
    bool emphasized, doubleStrike, italic, underline;

    // Parser of control sequences, kept between chunks.
    EscpParse parse;
    std::uint8_t command;
    std::uint8_t parameters[6];
    std::uint8_t parametersGot, parametersWanted;
    std::uint8_t nulBudget;    // bytes a NUL-terminated list may still have
    std::uint64_t skipLeft;    // data bytes of a graphics command still to skip
    std::uint64_t rasterLeft;  // decoded bytes of a compressed raster band still due
    std::uint16_t rleLiterals; // literal bytes of the current RLE block still due
    bool rleRepeat;            // the next byte is the repeated byte of an RLE block
};

void EscpInit(EscpInterpreter &p, EscpSheetSink sink, void *context);
void EscpFeed(EscpInterpreter &p, const std::uint8_t *data, std::size_t size);
// The stream has ended: a sheet with anything printed on it comes out, as the
// operator would take it from the printer.
void EscpFinish(EscpInterpreter &p);

// The operator takes the sheet out (the printer's form-feed button): one
// with anything printed on it comes out; a blank one is put aside, and
// printing goes on at the top of a fresh sheet.
void EscpTakeOut(EscpInterpreter &p);

// The whole stream at once, for tests and tools.
std::vector<EscpSheet> EscpLayout(const std::string &bytes);

// The number of parameter bytes that follow ESC c before its data, if any.
int EscpParameterCount(std::uint8_t c);
