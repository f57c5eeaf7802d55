// The fonts a PDF's text is shown in: the monospaced face the lines are set
// in, and the faces fontconfig finds for the characters it lacks, each
// loaded once per PDF when a line first needs it. Every glyph used is
// numbered in its face in the order of first use, with the text it stands
// for (for the ToUnicode map). At each completion every face goes in as one
// CID font cut down to its glyphs (under their own numbers, which are the
// CIDs) with its widths, shown through one or more Type 0 fonts:
//   - a TrueType face's codes are its uses: a glyph with the text it stands
//     for there and the width it takes on the grid, so that every reader
//     gets the text back in the order the glyphs are drawn, and a glyph
//     centred in its cells leaves no gap a reader takes for a blank. The
//     codes are CIDs, mapped to the glyphs by each CID font's CIDToGIDMap.
//     The monospaced face has one-byte codes, 256 a font, so that a line of
//     it costs a byte a character; any other face two-byte ones.
//   - a CFF face's codes are its glyphs' numbers (Identity-H), as the CIDs
//     of CFF outlines must be: the first text and width of a glyph hold.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/zeroed_table.h"
#include "output/pdf/font_face.h"
#include "output/pdf/font_files.h"
#include "output/pdf/pdf_file.h"

// The text's size: the monospaced face's capitals stand about 6 points high
// and its box-drawing strokes join from one line to the next at 8 points.
constexpr double PdfEmSize = 8.2;
// The printer's condensed column, in points (42/720 inch): the grid's cell.
constexpr double PdfCellPoints = 4.2;

// A face whose CIDs are its glyphs' numbers (FontFace::cidKeyed) is cut
// down in parts of this many uses, each on a thread of its own once it is
// full (the last one once a side adds no glyph), and the completion joins
// the parts (CffJoin): an ideographic face of 3,000 glyphs, cut down whole
// once no side added a glyph, kept the end of the print waiting 12 ms.
constexpr std::size_t PdfPartUses = 512;

// A face (or a part of one) cut down on a thread of its own while the pages
// are drawn, from the glyphs used so far: the completion takes it where no
// glyph was used since, and cuts the face down itself otherwise.
struct PdfSubsetAhead {
    FontFace face; // the face's own, not freed here
    std::vector<std::uint16_t> glyphs;
    std::vector<std::pair<std::uint16_t, int>> advances;
    std::string subset, packed; // packed: deflated, where packedOk
    bool part = false;          // a part's CFF table (FontFaceCutPart), not deflated
    bool ok = false, packedOk = false;
    std::atomic<bool> finished{false};
    std::thread thread;
    ~PdfSubsetAhead();
};

struct PdfFont {
    FaceFile file;
    FontFace face;
    bool cellFace;                      // the monospaced face
    bool oneByte;                       // shown in one-byte codes
    bool byGlyph;                       // its codes are the glyphs' numbers (CFF)
    ZeroedTable<std::uint32_t> indexOf; // by glyph: its number of first use + 1, 0 unused
    std::vector<std::uint16_t> glyphs;  // of each use, in the order of first use
    std::vector<std::u32string> texts;  // what each stands for ("" for nothing of its own)
    std::vector<std::uint16_t> widths;  // of each, in thousandths of an em
    std::unordered_map<std::u32string, std::uint32_t> otherUses; // a glyph's later uses
    std::size_t glyphsWritten; // glyphs in the file as last completed
    bool textsChanged;
    std::string name;               // the subset's, given when first written
    int descriptor, fontFile, cmap; // objects, 0 until written
    std::vector<int> type0, cidFont, toUnicode,
        cidToGid;                          // per font of 256 codes (one for Identity-H)
    std::size_t glyphsSeen;                // uses after the last side drawn
    std::unique_ptr<PdfSubsetAhead> ahead; // the face being cut down on a thread
    std::vector<std::unique_ptr<PdfSubsetAhead>> parts; // of a cidKeyed face, by PdfPartUses
};

// A character of the Basic Multilingual Plane as the fast way shows it: by
// its face's plain glyph in one or two cells, or only through shaping.
struct PdfPlainChar {
    enum : std::uint8_t { Unknown, Shaped, OneCell, TwoCells };
    std::uint16_t glyph;
    std::uint8_t face;
    std::uint8_t state;
    std::int16_t offset;   // from its first cell to its origin, centred
    std::uint16_t width;   // of its cells
    bool wide;             // an em-wide glyph stretched to its two cells
    std::uint16_t advance; // the glyph's own, thousandths of an em
};

struct PdfFonts {
    ZeroedTable<PdfPlainChar> plain; // by character, found on first use (all zero: Unknown)
    // By character: its use + 1 in the cell face where it is one of its
    // one-byte glyphs in one cell standing for itself; 0 not known yet,
    // NotCellUse where it is not.
    static constexpr std::uint32_t NotCellUse = 0xFFFFFFFF;
    ZeroedTable<std::uint32_t> cellUse;
    std::vector<std::uint32_t> cp866Use; // the same by CP866 byte (Cp866TextChar)
    // By character: its use + 1 in its face where that is another face than
    // the cell face and it is an em-wide glyph stretched to its two cells
    // (PdfPlainChar::wide) standing for itself; 0 not known yet, NotCellUse
    // where it is not.
    ZeroedTable<std::uint32_t> wideUse;
    std::vector<PdfFont> fonts;               // [0] the monospaced face
    std::unordered_map<char32_t, int> faceOf; // characters the cell face lacks: -1 none has it
    std::string family;                       // the monospaced face's family
    std::string language; // the text's (LoadedText's), for the ideographs' forms
    std::string refused;  // a family asked for that is installed but cannot set the grid
    int cellWidth;        // the cell face's advance, thousandths of an em
    double stretch;       // the horizontal scale (Tz) that makes it the cell
    // An ideograph's em is stretched to two cells, so that every reader finds
    // it as wide as the page sets it.
    double wideRatio;
    std::string brokenFont; // a font file HarfBuzz could not cut down
    // A character of each package whose fonts would have shown what no
    // installed font has, in the order found, and how many have been said.
    std::vector<std::pair<std::string, char32_t>> missingPackages;
    std::size_t missingSaid;
    bool noBidi; // a right-to-left line was set in its own order: FriBidi is missing
    bool noBidiSaid;
    // The faces go with the record: one that lives as long as the program
    // leaves nothing of HarfBuzz behind it.
    PdfFonts() = default;
    PdfFonts(const PdfFonts &) = delete;
    PdfFonts &operator=(const PdfFonts &) = delete;
    ~PdfFonts();
};

// Loads the monospaced face of family ("" for the default); false when no
// usable one is found. found says which family is in use. A family that is
// found but cannot set the grid (proportional, or its Cyrillic of another
// width) gives way to the default one, and is named in refused.
// A face found already for family (a path, its family in foundFamily) is
// taken where it sets the grid, without looking again.
bool PdfFontsOpen(PdfFonts &fonts, const std::string &family, const FaceFile &found = {},
                  const std::string &foundFamily = std::string());
void PdfFontsFree(PdfFonts &fonts);
// The face that shows c: the cell face where it has it, else a face already
// loaded that has it, else the one fontconfig finds (loaded now); -1 when no
// installed font has it.
int PdfFaceFor(PdfFonts &fonts, char32_t c);
// The number of the glyph's use in its face with this text and width
// (thousandths of an em; -1 for its own advance), made on first use. In a
// face whose codes are its glyphs, the first text and width hold (a text
// given later fills one left empty).
std::uint32_t PdfUseGlyph(PdfFonts &fonts, int face, std::uint16_t glyph,
                          const std::u32string &text, int width = -1);
// The glyph's own advance, in thousandths of an em.
int PdfGlyphAdvance(const PdfFont &f, std::uint16_t glyph);
// The resource name of the Type 0 font that shows use number n of the face,
// and the code bytes appended for it to a PDF string (escaped).
void PdfAppendFontName(std::string &s, const PdfFonts &fonts, int face, std::uint32_t n);
void PdfAppendCode(std::string &s, const PdfFont &f, std::uint32_t n);
// Whether two use numbers of a face are shown by the same Type 0 font.
inline bool PdfSameFont(const PdfFont &f, std::uint32_t a, std::uint32_t b) {
    return !f.oneByte || a / 256 == b / 256;
}
// After each side drawn: a face that needs writing and used no new glyph
// on the side is cut down on a thread from what it has used so far, so
// that the completion that follows has the work done where nothing was
// added since.
// At a completion (last): every face that needs writing is cut down now,
// whether or not the last side used new glyphs, while the packers deflate
// the last pages.
void PdfCutDownAhead(PdfFonts &fonts, bool last = false);
// Writes every face used since the last completion (again, under the same
// numbers) and appends their Type 0 fonts to the resources' /Font dictionary
// body. False when HarfBuzz cannot cut a face down: brokenFont names it.
bool PdfWriteFonts(PdfFonts &fonts, PdfFile &file, std::string &resources);
