// One line of a page, from its UTF-8 text to glyphs placed on the page's
// grid: every character takes the cells the terminal gives it (CharCells:
// two for an ideograph or an emoji, none for a mark that joins the one
// before), is shown in the monospaced face where it has the character and
// else in the face fontconfig finds, each run of one face and one direction
// shaped together (joining, reordering, stacked marks), right-to-left runs
// ordered by the bidirectional algorithm. A cluster is centred in its cells,
// an ideograph's em stretched to its two, so that a face of other widths
// stays on the grid; a word of a script whose letters join (Arabic, the
// Indic scripts, Thai) is set at its face's own advances from its start.
// Each glyph's text goes with it (its use in its face), in the order the
// glyphs are drawn: a right-to-left run is drawn from its right end.
//
// Positions are in thousandths of the text's em, scaled across as the cell
// face is (the units of a TJ array): a cell is fonts.cellWidth of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/pdf/pdf_fonts.h"

struct LaidGlyph {
    std::int32_t x;     // of the glyph's origin, from the line's column 0
    std::int32_t rise;  // above the baseline, thousandths of an em
    std::uint16_t face; // in fonts.fonts
    std::uint32_t use;  // the glyph's number of use in its face
    std::uint16_t glyph;
    std::uint32_t textAt, textLength; // its text, while the line is laid out
    bool wide; // stretched across by fonts.wideRatio (its width and numbers beside it too)
};

// Glyphs that do not give back their text in the order they are drawn (a
// right-to-left run, a reordered or joined cluster): a reader is given the
// text itself (ActualText).
struct LaidSpan {
    std::size_t first, end; // glyphs [first, end)
    std::u32string text;
};

struct LaidLine {
    std::vector<LaidGlyph> glyphs; // in the order they are drawn, left to right
    std::vector<LaidSpan> spans;
    // The common line, set in the cell face alone, one cell a character, all
    // of its glyphs in one of its one-byte fonts: no glyphs, but the codes
    // themselves (escaped for a PDF string), from cell firstCell on.
    bool plain;
    std::string codes;
    std::uint32_t block; // the one-byte font (the glyphs' uses / 256)
    int firstCell;
    // A plain line of another face's glyphs, each an em stretched across its
    // two cells, one after another (a line of ideographs): its codes are that
    // face's, its first glyph's origin firstX from column 0.
    int wideFace; // 0: none
    std::int32_t firstX;
    int cells;             // the text's width in cells, blanks included
    int inkCells;          // to the end of its last character that is not blank
    unsigned long missing; // characters that no installed font has
};

void PdfLayOutLine(PdfFonts &fonts, std::string_view utf8, LaidLine &out);
// The same for a line given as CP866 bytes, each the character the DOS
// screen shows for it (Cp866TextChar): a byte at a time through a table of
// the cell face's codes where the line is its one-byte codes, else laid out
// from its UTF-8. The same codes as PdfLayOutLine gives for its UTF-8.
void PdfLayOutCp866Line(PdfFonts &fonts, std::string_view cp866, LaidLine &out);
// Whether c is shown by its face's plain glyph whatever stands beside it
// (the scripts that need no shaping), so that a line of such characters
// alone can be set a character at a time.
bool PdfNeedsNoShaping(char32_t c);
