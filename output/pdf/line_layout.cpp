#include "output/pdf/line_layout.h"

#include <algorithm>
#include <cstring>

#include "base/cp866.h"
#include "base/text_cells.h"
#include "base/utf8.h"
#include "output/pdf/bidi.h"

namespace {

// What a line is made of, kept for the renderer's run so that a line costs
// no allocation.
struct Cluster {
    std::uint32_t first, end; // characters [first, end)
    int cells;
    int cell; // the first cell it takes, left to right on the page
    int face; // -1: no font has it (shown as the cell face's stand-in)
    std::uint8_t level;
    bool blank;
};

struct Work {
    std::u32string text;
    std::vector<int> clusterOf; // by character
    std::vector<Cluster> clusters;
    std::vector<std::uint32_t> order; // clusters left to right
    std::vector<std::uint8_t> levels;
    std::vector<int> visual;
    std::vector<ShapedGlyph> shaped;
    std::u32string run, glyphText, chars;
    std::u32string texts;                    // of the line's glyphs, one after another
    std::vector<const PdfPlainChar *> plain; // a wide line's characters'
};

Work W;

// The nearest whole number, as the drawing rounds the pen.
long Rounded(double v) {
    return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
}

bool IsBlank(char32_t c) {
    return c == U' ' || c == 0x00A0 || c == 0x3000;
}

// Nothing of its own to show: it changes the one before it, or joins.
bool IsIgnorable(char32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// A text's control codes are shown as the DOS screen showed them.
char32_t Shown(char32_t c) {
    if (c < 0x20 || c == 0x7F) return Cp866ToUnicode(static_cast<std::uint8_t>(c));
    return c;
}

void Decode(std::string_view utf8, std::u32string &out) {
    // Forms of three bytes (ideographs, kana, Hangul) complete in the line
    // take a short way; the rest goes through the one decoder.
    const auto *p = reinterpret_cast<const std::uint8_t *>(utf8.data());
    const auto *end = p + utf8.size();
    out.resize(utf8.size() / 3);
    char32_t *o = out.data();
    while (p + 2 < end && p[0] >= 0xE1 && p[0] <= 0xEC && (p[1] & 0xC0) == 0x80 &&
           (p[2] & 0xC0) == 0x80) {
        *o++ = static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        p += 3;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    Utf8Decoder d{};
    Utf8FeedBlock(
        d, p, static_cast<std::size_t>(end - p), [&out](char32_t c) { out += Shown(c); },
        [&out] { out += U'\uFFFD'; });
    if (Utf8InCharacter(d)) out += U'\uFFFD';
}

int FaceOfCluster(PdfFonts &fonts, const Cluster &k) {
    const char32_t base = W.text[k.first];
    if (k.blank) return 0;
    // The cell face where it has every character of the cluster.
    bool all = true;
    for (std::uint32_t i = k.first; i < k.end && all; ++i)
        all = IsIgnorable(W.text[i]) || FontFaceGlyph(fonts.fonts[0].face, W.text[i]) != 0;
    if (all) return 0;
    return PdfFaceFor(fonts, base);
}

// Letters of these scripts join or stack within a word (Arabic, Syriac, the
// Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian): a word of
// them is set at its face's own advances, not a cluster to a cell.
bool Joins(char32_t c) {
    return (c >= 0x0600 && c < 0x0780) || (c >= 0x0860 && c < 0x0F00) ||
           (c >= 0x0F00 && c < 0x1100) || (c >= 0x1780 && c < 0x18B0) ||
           (c >= 0xA8E0 && c < 0xA900) || (c >= 0xFB50 && c < 0xFF00) ||
           (c >= 0x10A00 && c < 0x10A60) || (c >= 0x11000 && c < 0x11100);
}

// The glyph's text: logical characters of its cluster go to its glyphs in
// the order they are drawn, the last glyph taking what is left, so that a
// reader gets the cluster back whatever the shaper did with it.
void GiveText(std::size_t glyphs, std::size_t k, const std::u32string &chars, std::size_t &given,
              std::u32string &text) {
    text.clear();
    if (k + 1 == glyphs) {
        text.assign(chars, std::min(given, chars.size()));
        given = chars.size();
    } else if (given < chars.size()) {
        text.assign(1, chars[given++]);
    }
}

void Place(LaidLine &out, std::int32_t x, std::int32_t rise, int face, std::uint16_t glyph,
           const std::u32string &text) {
    out.glyphs.push_back(LaidGlyph{x, rise, static_cast<std::uint16_t>(face), 0, glyph,
                                   static_cast<std::uint32_t>(W.texts.size()),
                                   static_cast<std::uint32_t>(text.size()), false});
    W.texts += text;
}

// The clusters of one face and one direction, next to each other in both
// orders, shaped together; glyphs appended to out, a right-to-left run's in
// the order of its text (right to left), so that every reader takes the
// text in its own order.
void ShapeRun(PdfFonts &fonts, std::size_t from, std::size_t to, LaidLine &out) {
    const Cluster &a = W.clusters[W.order[from]];
    const Cluster &b = W.clusters[W.order[to - 1]];
    const bool rtl = a.level & 1;
    const std::uint32_t first = std::min(a.first, b.first), end = std::max(a.end, b.end);
    int face = a.face;
    const bool stand = face < 0;
    if (stand) face = 0;
    PdfFont &f = fonts.fonts[static_cast<std::size_t>(face)];
    const int cell = fonts.cellWidth;
    const double unitsPerFont = 1000.0 / f.face.unitsPerEm;
    W.run.assign(W.text, first, end - first);
    if (stand) {
        // A character no font has: the cell face's replacement sign.
        for (char32_t &c : W.run)
            if (!IsIgnorable(c)) c = FontFaceGlyph(f.face, 0xFFFD) ? 0xFFFD : U'?';
    }
    FontFaceShape(f.face, W.run.data(), W.run.size(), rtl, W.shaped);
    const std::size_t firstGlyph = out.glyphs.size();
    const int runLo = W.clusters[W.order[from]].cell;
    const int runHi = W.clusters[W.order[to - 1]].cell + W.clusters[W.order[to - 1]].cells;
    bool joined = false;
    for (std::size_t i = 0; i < W.run.size() && !stand && face != 0; ++i)
        joined = joined || Joins(W.run[i]);
    // A joined run at its own advances, from its start (the right end for
    // a right-to-left one), pressed together where it would pass its cells.
    double squeeze = 1;
    std::int32_t pen = runLo * cell;
    if (joined) {
        double natural = 0;
        for (const ShapedGlyph &s : W.shaped)
            natural += s.xAdvance * unitsPerFont;
        const double room = (runHi - runLo) * cell;
        if (natural > room && natural > 0) squeeze = room / natural;
        if (rtl) pen = runHi * cell - static_cast<std::int32_t>(natural * squeeze);
    }
    for (std::size_t g = 0; g < W.shaped.size();) {
        // One cluster of the shaper: its glyphs, and the characters
        // [c0, c1) of the run it stands for.
        const std::uint32_t c0 = W.shaped[g].cluster;
        std::size_t h = g;
        while (h < W.shaped.size() && W.shaped[h].cluster == c0)
            ++h;
        // Clusters come in order (descending right to left): the next one
        // in the text starts where this one ends.
        std::uint32_t c1 = static_cast<std::uint32_t>(W.run.size());
        if (!rtl && h < W.shaped.size()) c1 = W.shaped[h].cluster;
        if (rtl && g > 0) c1 = W.shaped[g - 1].cluster;
        if (!joined) {
            // The cells of the grid it takes: those of the clusters it
            // covers; its glyphs centred there.
            int lo = 1 << 30, hi = -1;
            for (std::uint32_t c = c0; c < c1; ++c) {
                const Cluster &k = W.clusters[static_cast<std::size_t>(W.clusterOf[first + c])];
                lo = std::min(lo, k.cell);
                hi = std::max(hi, k.cell + k.cells);
            }
            if (hi < lo) lo = hi = 0;
            std::int32_t natural = 0;
            for (std::size_t k = g; k < h; ++k)
                natural += static_cast<std::int32_t>(W.shaped[k].xAdvance * unitsPerFont);
            pen = lo * cell + ((hi - lo) * cell - natural) / 2;
        }
        W.chars.clear();
        W.chars.assign(W.text, first + c0, c1 - c0);
        std::size_t given = 0;
        const std::int32_t clusterStart = pen;
        for (std::size_t k = g; k < h; ++k) {
            const ShapedGlyph &s = W.shaped[k];
            GiveText(h - g, k - g, W.chars, given, W.glyphText);
            std::int32_t x = pen + static_cast<std::int32_t>(s.xOffset * unitsPerFont * squeeze);
            // A mark the face leaves where its letter ends, inked right of
            // there, would stand on the next cell: it goes back over its own.
            if (!joined && k > g && s.xAdvance == 0 && s.xOffset == 0 && pen > clusterStart &&
                FontFaceInkLeft(f.face, s.glyph) >= 0)
                x = clusterStart;
            Place(out, x, static_cast<std::int32_t>(s.yOffset * unitsPerFont), face, s.glyph,
                  W.glyphText);
            pen += static_cast<std::int32_t>(s.xAdvance * unitsPerFont * squeeze);
        }
        g = h;
    }
    if (rtl)
        std::reverse(out.glyphs.begin() + static_cast<std::ptrdiff_t>(firstGlyph),
                     out.glyphs.end());
    // Where the shaper joined or reordered letters, a reader is given the
    // run's text as it is written. Not right to left: Poppler turns the
    // text of a right-to-left line round itself, the given text too, while
    // the glyphs, drawn in the text's order, carry it already.
    if (joined && !rtl && out.glyphs.size() > firstGlyph)
        out.spans.push_back(
            LaidSpan{firstGlyph, out.glyphs.size(), W.text.substr(first, end - first)});
}

// Each glyph's use: its text, and the width that brings a reader's pen to
// the next glyph drawn (no gap that reads as a blank, no number between the
// two), or its own advance where the next one stands before it.
void Uses(PdfFonts &fonts, LaidLine &out) {
    for (std::size_t i = 0; i < out.glyphs.size(); ++i) {
        LaidGlyph &g = out.glyphs[i];
        // Left to right the next glyph drawn is the one after; right to
        // left (drawn in the text's order) the one drawn before.
        int width = -1;
        const std::int32_t most = 4 * fonts.cellWidth;
        if (i + 1 < out.glyphs.size() && out.glyphs[i + 1].x >= g.x &&
            out.glyphs[i + 1].x - g.x <= most)
            width = out.glyphs[i + 1].x - g.x;
        else if (i > 0 && out.glyphs[i - 1].x > g.x && out.glyphs[i - 1].x - g.x <= most)
            width = out.glyphs[i - 1].x - g.x;
        W.glyphText.assign(W.texts, g.textAt, g.textLength);
        g.use = PdfUseGlyph(fonts, g.face, g.glyph, W.glyphText, width);
    }
}

// Whether c is shown by its face's plain glyph, whatever stands beside it:
// the scripts that need no shaping, on their own in a cell or two.
bool NeedsNoShaping(char32_t c) {
    return (c >= 0x20 && c < 0x300) || (c >= 0x370 && c < 0x530) || (c >= 0x1E00 && c < 0x2000) ||
           (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x2060) ||
           (c >= 0x2070 && c < 0x2C00) || (c >= 0x3000 && c < 0x3100) ||
           (c >= 0x3400 && c < 0x4DC0) || (c >= 0x4E00 && c < 0xA000) ||
           (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xF900 && c < 0xFB00) ||
           (c >= 0xFF01 && c < 0xFFF0);
}

} // namespace

bool PdfNeedsNoShaping(char32_t c) {
    return NeedsNoShaping(c);
}

namespace {

// A character of the table: its face, glyph and cells where it needs no
// shaping, found once per PDF.
const PdfPlainChar &PlainChar(PdfFonts &fonts, char32_t c) {
    static const PdfPlainChar none{0, 0, PdfPlainChar::Shaped, 0, 0, false, 0};
    if (c >= fonts.plain.size()) return none;
    PdfPlainChar &p = fonts.plain[c];
    if (p.state != PdfPlainChar::Unknown) return p;
    p.state = PdfPlainChar::Shaped;
    const int cells = CharCells(c);
    if (!NeedsNoShaping(c) || cells < 1 || cells > 2) return p;
    const int face = PdfFaceFor(fonts, c);
    if (face < 0 || face > 255) return p;
    const PdfFont &f = fonts.fonts[static_cast<std::size_t>(face)];
    p.glyph = FontFaceGlyph(f.face, c);
    p.face = static_cast<std::uint8_t>(face);
    p.width = static_cast<std::uint16_t>(cells * fonts.cellWidth);
    const int advance = PdfGlyphAdvance(f, p.glyph);
    p.advance = static_cast<std::uint16_t>(std::clamp(advance, 0, 65535));
    p.wide = face != 0 && cells == 2 && advance >= 800 && advance <= 1050;
    p.offset =
        static_cast<std::int16_t>((p.width - (p.wide ? advance * fonts.wideRatio : advance)) / 2);
    p.state = cells == 1 ? PdfPlainChar::OneCell : PdfPlainChar::TwoCells;
    return p;
}

// A line whose every character needs no shaping (Cyrillic, Latin, box
// drawing, ideographs): each glyph centred in its cells. False, with nothing
// laid out, for any other line.
bool LayOutPlainLine(PdfFonts &fonts, LaidLine &out) {
    int cell = 0, ink = 0;
    for (char32_t c : W.text)
        if (PlainChar(fonts, c).state == PdfPlainChar::Shaped) return false;
    const int cellWidth = fonts.cellWidth;
    // Blanks at either end leave no glyph.
    std::size_t from = 0, to = W.text.size();
    while (from < to && IsBlank(W.text[from]))
        cell += PlainChar(fonts, W.text[from++]).state == PdfPlainChar::TwoCells ? 2 : 1;
    while (to > from && IsBlank(W.text[to - 1]))
        --to;
    for (std::size_t i = from; i < to; ++i) {
        const PdfPlainChar &p = PlainChar(fonts, W.text[i]);
        out.glyphs.push_back(
            LaidGlyph{cell * cellWidth + p.offset, 0, p.face, 0, p.glyph, 0, 0, p.wide});
        cell += p.state == PdfPlainChar::TwoCells ? 2 : 1;
        ink = cell;
    }
    // Each glyph's width brings the pen to the next one (see Uses).
    for (std::size_t k = 0; k < out.glyphs.size(); ++k) {
        LaidGlyph &g = out.glyphs[k];
        const char32_t c = W.text[from + k];
        const PdfPlainChar &p = PlainChar(fonts, c);
        const int width = p.wide                      ? p.advance
                          : k + 1 < out.glyphs.size() ? out.glyphs[k + 1].x - g.x
                                                      : p.width - p.offset;
        PdfFont &f = fonts.fonts[p.face];
        const std::uint32_t first = f.indexOf[p.glyph];
        if (first != 0 && f.widths[first - 1] == width && f.texts[first - 1].size() == 1 &&
            f.texts[first - 1][0] == c) {
            g.use = first - 1;
        } else {
            W.glyphText.assign(1, c);
            g.use = PdfUseGlyph(fonts, p.face, p.glyph, W.glyphText, width);
        }
    }
    for (std::size_t i = to; i < W.text.size(); ++i)
        cell += PlainChar(fonts, W.text[i]).state == PdfPlainChar::TwoCells ? 2 : 1;
    out.cells = cell;
    out.inkCells = ink;
    return true;
}

// The use of c in its face where it is an em-wide glyph of a face of
// two-byte codes stretched to its two cells, standing for itself (as
// LayOutPlainLine uses it), found once; NotCellUse where it is not.
std::uint32_t WideUse(PdfFonts &fonts, char32_t c) {
    std::uint32_t &known = fonts.wideUse[c];
    if (known != 0) return known == PdfFonts::NotCellUse ? known : known - 1;
    known = PdfFonts::NotCellUse;
    const PdfPlainChar &p = PlainChar(fonts, c);
    if (p.state != PdfPlainChar::TwoCells || !p.wide || fonts.fonts[p.face].oneByte) return known;
    const std::u32string text(1, c);
    const std::uint32_t use = PdfUseGlyph(fonts, p.face, p.glyph, text, p.advance);
    known = use + 1;
    return use;
}

// The width of c's use as WideUse gives it, before it is made: a face whose
// codes are its glyphs keeps a glyph's first width.
int WideWidth(const PdfFonts &fonts, char32_t c, const PdfPlainChar &p) {
    const std::uint32_t known = fonts.wideUse[c];
    const PdfFont &f = fonts.fonts[p.face];
    if (known != 0 && known != PdfFonts::NotCellUse) return f.widths[known - 1];
    const std::uint32_t first = f.indexOf[p.glyph];
    return f.byGlyph && first != 0 ? f.widths[first - 1] : p.advance;
}

// A line of wide glyphs laid out: its codes end at end, its first glyph's
// start is firstX, and each of its characters takes two cells.
void EndWideLine(LaidLine &out, const char *end, int face, std::int32_t firstX, std::size_t chars) {
    out.codes.resize(static_cast<std::size_t>(end - out.codes.data()));
    out.plain = true;
    out.wideFace = face;
    out.block = 0;
    out.firstCell = 0;
    out.firstX = firstX;
    out.cells = out.inkCells = static_cast<int>(2 * chars);
}

// LayOutWideLine for a line of characters each of which such a line has
// used before: from their records alone (PdfWideChar), with the same checks
// and codes. False, with nothing laid out, where one of them is not known.
bool LayOutKnownWideLine(const PdfFonts &fonts, LaidLine &out) {
    const std::u32string &text = W.text;
    if (text.empty() || text[0] >= fonts.wideChar.size()) return false;
    const PdfWideChar *known = fonts.wideChar.data();
    const int face = known[text[0]].face;
    if (face == 0) return false;
    const double ratio = fonts.wideRatio;
    const std::int32_t step = 2 * fonts.cellWidth;
    std::string &codes = out.codes;
    // Four bytes are written for each code, of which codeLength are kept.
    codes.resize(4 * text.size());
    char *o = codes.data();
    std::int32_t before = 0, width = 0; // of the glyph before
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= fonts.wideChar.size() || known[c].face != face) return false;
        const PdfWideChar &k = known[c];
        const std::int32_t at = static_cast<std::int32_t>(i) * step + k.offset;
        if (i > 0 && Rounded(before + width * ratio) != at) return false;
        before = at;
        width = k.width;
        std::memcpy(o, k.code, sizeof k.code);
        o += k.codeLength;
    }
    EndWideLine(out, o, face, known[text[0]].offset, text.size());
    return true;
}

// A line of em-wide glyphs of one face of two-byte codes, none of them a
// blank (a line of ideographs): its codes written at once, where each glyph
// starts where the one before brought the pen, as the drawing of its glyphs
// would find it (no number between them). False, with no use made, for any
// other line.
bool LayOutWideLine(PdfFonts &fonts, LaidLine &out) {
    const std::u32string &text = W.text;
    if (text.empty()) return false;
    std::vector<const PdfPlainChar *> &plain = W.plain;
    plain.resize(text.size());
    const int face = PlainChar(fonts, text[0]).face;
    PdfFont &f = fonts.fonts[static_cast<std::size_t>(face)];
    if (face == 0 || f.oneByte) return false;
    // The pen as the drawing moves it: a glyph's width stretched, rounded.
    // Each glyph must start where the one before brought it, so the pen
    // before a glyph is where it starts, and each step is checked on its own.
    const double ratio = fonts.wideRatio;
    const std::int32_t step = 2 * fonts.cellWidth;
    std::int32_t before = 0; // where the glyph before starts
    for (std::size_t i = 0; i < text.size(); ++i) {
        const PdfPlainChar &p = PlainChar(fonts, text[i]);
        if (p.state != PdfPlainChar::TwoCells || !p.wide || IsBlank(text[i]) || p.face != face)
            return false;
        plain[i] = &p;
        const std::int32_t at = static_cast<std::int32_t>(i) * step + p.offset;
        if (i > 0 && Rounded(before + WideWidth(fonts, text[i - 1], *plain[i - 1]) * ratio) != at)
            return false;
        before = at;
    }
    // Two bytes a code, escaped as PdfAppendCode escapes them.
    std::string &codes = out.codes;
    codes.resize(4 * text.size());
    char *o = codes.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const std::uint32_t known = fonts.wideUse[c];
        const std::uint32_t use =
            known != 0 && known != PdfFonts::NotCellUse ? known - 1 : WideUse(fonts, c);
        if (use == PdfFonts::NotCellUse) return false; // not to be: checked above
        const unsigned code = f.byGlyph ? f.glyphs[use] : use;
        PdfWideChar &k = fonts.wideChar[c];
        k.codeLength = 0;
        for (const char b :
             {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)}) {
            if (b == '(' || b == ')' || b == '\\' || b == '\r') {
                k.code[k.codeLength++] = '\\';
                k.code[k.codeLength++] = b == '\r' ? 'r' : b;
            } else {
                k.code[k.codeLength++] = b;
            }
        }
        k.width = f.widths[use];
        k.offset = plain[i]->offset;
        k.face = static_cast<std::uint8_t>(face);
        std::memcpy(o, k.code, k.codeLength);
        o += k.codeLength;
    }
    EndWideLine(out, o, face, plain[0]->offset, text.size());
    return true;
}

// The cell face's one-byte use of c standing for itself in one cell, or
// NotCellUse.
std::uint32_t CellUse(PdfFonts &fonts, char32_t c) {
    std::uint32_t &known = fonts.cellUse[c];
    if (known != 0) return known == PdfFonts::NotCellUse ? known : known - 1;
    known = PdfFonts::NotCellUse;
    const PdfPlainChar &p = PlainChar(fonts, c);
    if (p.state != PdfPlainChar::OneCell || p.face != 0 || p.offset != 0 || !fonts.fonts[0].oneByte)
        return known;
    const std::u32string text(1, c);
    const std::uint32_t use = PdfUseGlyph(fonts, 0, p.glyph, text, fonts.cellWidth);
    known = use + 1;
    return use;
}

// The fast way of the common line: UTF-8 read and coded in one pass. False,
// with nothing kept, for a line it cannot take (any character it does not
// know as one of the cell face's, or glyphs of two of its fonts).
bool LayOutCellLine(PdfFonts &fonts, std::string_view utf8, LaidLine &out) {
    std::string &codes = out.codes;
    // At most two bytes a code (one escaped), never more codes than bytes.
    codes.resize(2 * utf8.size());
    char *const start = codes.data();
    char *o = start, *ink = start;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const unsigned char *end = p + utf8.size();
    const std::uint32_t *known = fonts.cellUse.data();
    int cell = 0, first = -1, inkCell = 0;
    std::uint32_t block = PdfFonts::NotCellUse;
    while (p < end) {
        char32_t c = *p;
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && p + 2 < end && (p[1] & 0xC0) == 0x80 &&
                   (p[2] & 0xC0) == 0x80) {
            c = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) return false;
            p += 3;
        } else {
            return false;
        }
        const bool blank = c == U' ' || c == 0x00A0;
        if (blank && first < 0) {
            ++cell;
            continue;
        }
        std::uint32_t use = known[c] - 1; // 0 (not known) and NotCellUse both wrap high
        if (use >= PdfFonts::NotCellUse - 1) {
            if (c < 0x20 || c == 0x7F) return false;
            use = CellUse(fonts, c);
            if (use == PdfFonts::NotCellUse) return false;
        }
        if (use / 256 != block) {
            if (block != PdfFonts::NotCellUse) return false;
            block = use / 256;
        }
        if (first < 0) first = cell;
        ++cell;
        const char code = static_cast<char>(use % 256);
        if (code == '(' || code == ')' || code == '\\' || code == '\r') {
            *o++ = '\\';
            *o++ = code == '\r' ? 'r' : code;
        } else {
            *o++ = code;
        }
        if (!blank) {
            ink = o;
            inkCell = cell;
        }
    }
    codes.resize(static_cast<std::size_t>(ink - start));
    out.plain = true;
    out.block = block == PdfFonts::NotCellUse ? 0 : block;
    out.firstCell = first < 0 ? 0 : first;
    out.cells = cell;
    out.inkCells = inkCell;
    return true;
}

// The characters the DOS screen shows for the CP866 bytes, and which of
// them are blanks.
struct Cp866Chars {
    char32_t c[256];
    bool blank[256];
    Cp866Chars() {
        for (int b = 0; b < 256; ++b) {
            c[b] = Cp866TextChar(static_cast<std::uint8_t>(b));
            blank[b] = c[b] == U' ' || c[b] == 0x00A0;
        }
    }
};

// The use of byte b's character in the cell face, found once (as
// LayOutCellLine finds it); NotCellUse where it has none. block is the
// one-byte font of the line's codes so far; false for another one.
inline bool Cp866Use(PdfFonts &fonts, const Cp866Chars &chars, std::uint8_t b, std::uint32_t &block,
                     std::uint32_t &use) {
    std::uint32_t *known = fonts.cp866Use.data();
    use = known[b] - 1; // 0 (not known) and NotCellUse both wrap high
    if (use >= PdfFonts::NotCellUse - 1) {
        const char32_t c = chars.c[b];
        if (c < 0x20 || c == 0x7F) return false;
        use = CellUse(fonts, c);
        known[b] = use == PdfFonts::NotCellUse ? use : use + 1;
        if (use == PdfFonts::NotCellUse) return false;
    }
    if (use / 256 != block) {
        if (block != PdfFonts::NotCellUse) return false;
        block = use / 256;
    }
    return true;
}

// LayOutCellLine for a line of CP866 bytes: no UTF-8 to read, a table of
// 256 codes, and the blanks at either end found before the codes are
// written (those at the start take no code; those at the end are checked
// as the UTF-8 way checks them, but not written).
bool LayOutCp866CellLine(PdfFonts &fonts, std::string_view cp866, LaidLine &out) {
    static const Cp866Chars chars;
    const auto *p = reinterpret_cast<const std::uint8_t *>(cp866.data());
    const std::size_t n = cp866.size();
    std::size_t from = 0, to = n;
    while (from < n && chars.blank[p[from]])
        ++from;
    while (to > from && chars.blank[p[to - 1]])
        --to;
    std::string &codes = out.codes;
    codes.resize(2 * (to - from));
    char *const start = codes.data();
    char *o = start;
    std::uint32_t block = PdfFonts::NotCellUse, use;
    for (std::size_t i = from; i < to; ++i) {
        if (!Cp866Use(fonts, chars, p[i], block, use)) return false;
        const char code = static_cast<char>(use % 256);
        if (code == '(' || code == ')' || code == '\\' || code == '\r') {
            *o++ = '\\';
            *o++ = code == '\r' ? 'r' : code;
        } else {
            *o++ = code;
        }
    }
    for (std::size_t i = to; i < n && from < to; ++i)
        if (!Cp866Use(fonts, chars, p[i], block, use)) return false;
    codes.resize(static_cast<std::size_t>(o - start));
    out.plain = true;
    out.block = block == PdfFonts::NotCellUse ? 0 : block;
    out.firstCell = from < to ? static_cast<int>(from) : 0;
    out.cells = static_cast<int>(n);
    out.inkCells = from < to ? static_cast<int>(to) : 0;
    return true;
}

} // namespace

void PdfLayOutCp866Line(PdfFonts &fonts, std::string_view cp866, LaidLine &out) {
    out.wideFace = 0;
    out.glyphs.clear();
    out.spans.clear();
    out.cells = out.inkCells = 0;
    out.missing = 0;
    if (LayOutCp866CellLine(fonts, cp866, out)) return;
    static std::string utf8; // the renderer's one drawing thread
    utf8.resize(3 * cp866.size() + 3);
    utf8.resize(AppendCp866AsText(utf8.data(), cp866.data(), cp866.size()));
    PdfLayOutLine(fonts, utf8, out);
}

void PdfLayOutLine(PdfFonts &fonts, std::string_view utf8, LaidLine &out) {
    out.wideFace = 0;
    out.glyphs.clear();
    out.spans.clear();
    out.cells = out.inkCells = 0;
    out.missing = 0;
    if (LayOutCellLine(fonts, utf8, out)) return;
    out.plain = false;
    out.codes.clear();
    Decode(utf8, W.text);
    W.texts.clear();
    if (LayOutKnownWideLine(fonts, out)) return;
    out.codes.clear();
    if (LayOutWideLine(fonts, out) || LayOutPlainLine(fonts, out)) return;
    const std::size_t n = W.text.size();
    W.clusters.clear();
    W.clusterOf.assign(n, 0);
    // Clusters: a character that takes cells, with what takes none after it.
    for (std::uint32_t i = 0; i < n; ++i) {
        const int cells = CharCells(W.text[i]);
        if (cells > 0 || W.clusters.empty())
            W.clusters.push_back(Cluster{i, i + 1, cells, 0, 0, 0, IsBlank(W.text[i])});
        else
            W.clusters.back().end = i + 1;
        W.clusterOf[i] = static_cast<int>(W.clusters.size() - 1);
    }
    // Faces, and what no font shows.
    int ink = 0, cellAt = 0;
    for (Cluster &k : W.clusters) {
        k.face = FaceOfCluster(fonts, k);
        if (k.face < 0) ++out.missing;
        cellAt += k.cells;
        if (!k.blank) ink = cellAt;
    }
    out.cells = cellAt;
    out.inkCells = ink;
    // The order on the page.
    W.order.resize(W.clusters.size());
    if (NeedsBidi(W.text.data(), n)) {
        if (!BidiLayout(W.text.data(), n, W.levels, W.visual)) fonts.noBidi = true;
        W.order.clear();
        std::vector<bool> seen(W.clusters.size(), false);
        for (int i : W.visual) {
            const int k = W.clusterOf[static_cast<std::size_t>(i)];
            if (!seen[static_cast<std::size_t>(k)]) {
                seen[static_cast<std::size_t>(k)] = true;
                W.order.push_back(static_cast<std::uint32_t>(k));
            }
        }
        for (Cluster &k : W.clusters)
            k.level = W.levels[k.first];
    } else {
        for (std::size_t k = 0; k < W.clusters.size(); ++k)
            W.order[k] = static_cast<std::uint32_t>(k);
    }
    int cell = 0;
    for (std::uint32_t k : W.order) {
        W.clusters[k].cell = cell;
        cell += W.clusters[k].cells;
    }
    // A blank goes with the face of the run it stands in, so that a run is
    // not cut at every word.
    for (std::size_t v = 1; v < W.order.size(); ++v) {
        Cluster &k = W.clusters[W.order[v]];
        const Cluster &before = W.clusters[W.order[v - 1]];
        if (k.blank && before.face > 0 &&
            FontFaceGlyph(fonts.fonts[static_cast<std::size_t>(before.face)].face, W.text[k.first]))
            k.face = before.face;
    }
    // Blanks at either end leave no glyph: the line starts at its first ink.
    std::size_t from = 0, to = W.order.size();
    while (from < to && W.clusters[W.order[from]].blank)
        ++from;
    while (to > from && W.clusters[W.order[to - 1]].blank)
        --to;
    for (std::size_t v = from; v < to;) {
        const Cluster &a = W.clusters[W.order[v]];
        std::size_t e = v + 1;
        while (e < to) {
            const Cluster &prev = W.clusters[W.order[e - 1]];
            const Cluster &k = W.clusters[W.order[e]];
            const bool next = (a.level & 1) ? k.end == prev.first : k.first == prev.end;
            if (k.face != a.face || (k.level & 1) != (a.level & 1) || !next) break;
            ++e;
        }
        ShapeRun(fonts, v, e, out);
        v = e;
    }
    Uses(fonts, out);
}
