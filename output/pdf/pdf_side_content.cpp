#include "output/pdf/pdf_side_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "output/pdf/line_layout.h"
#include "output/pdf/page_placement.h"

namespace {

// The printer's line is 8/72 inch; a character stands 9/216 inch high, its
// baseline 7 points below the top of its line.
constexpr double LinePoints = 8.0;
constexpr double CharPoints = 9.0;
constexpr double BaselineBelowTop = 7.0;
// The underline is the lowest pin of the head.
constexpr double UnderlineBelowBaseline = 0.8;
constexpr double UnderlineThickness = 0.6;

// The scale and its offsets take more places than positions do.
void AppendScale(std::string &s, double v) {
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.5f", v);
    s.append(b, static_cast<std::size_t>(n));
}

// The nearest whole number, without the library's rounding modes.
long Rounded(double v) {
    return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
}

// Hundredths of a point, as positions are written.
long Hundredths(double v) {
    return Rounded(v * 100);
}

void AppendHundredths(std::string &s, long v) {
    PdfAppendReal(s, v / 100.0);
}

// A text as a PDF string of UTF-16BE with its byte order mark.
void AppendTextString(std::string &s, const std::u32string &text) {
    s += "(\xFE\xFF";
    const auto unit = [&s](unsigned u) {
        for (const char c : {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)}) {
            if (c == '(' || c == ')' || c == '\\' || c == '\r') {
                s += '\\';
                s += c == '\r' ? 'r' : c;
            } else {
                s += c;
            }
        }
    };
    for (char32_t c : text) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    s += ')';
}

// The text of one page: lines drawn by Td (or T* a line down) and one string
// each, the fonts switched where a glyph needs another one.
struct PageText {
    std::string &c;
    const PdfFonts &fonts;
    std::string arr = {};  // the array of the string being built
    bool numbers = false;  // it holds a position, so it goes as TJ
    bool inString = false; // a string of it is open
    long fontKey = -1;     // the font in use
    long rise = 0;         // hundredths of a point
    bool wide = false;     // the stretch of an ideograph is in use
    long lineX = 0, lineY = 0;
    bool begun = false;

    void Flush() {
        if (arr.empty()) return;
        if (inString) arr += ')';
        if (numbers) {
            c += '[';
            c += arr;
            c += "]TJ\n";
        } else {
            c += arr;
            c += "Tj\n";
        }
        arr.clear();
        numbers = inString = false;
    }
};

// Moves to the line's start: a line down from the last one's start (T*), or
// from there by Td.
void MoveTo(PageText &t, long x, int slot) {
    if (!t.begun) {
        t.c += "BT\n";
        PdfAppendReal(t.c, t.fonts.stretch);
        t.c += " Tz 8 TL\n";
        t.begun = true;
    }
    const long y = -Hundredths((slot - 1) * LinePoints + BaselineBelowTop);
    if (x == t.lineX && y == t.lineY - Hundredths(LinePoints)) {
        t.c += "T*\n";
    } else {
        AppendHundredths(t.c, x - t.lineX);
        t.c += ' ';
        AppendHundredths(t.c, y - t.lineY);
        t.c += " Td\n";
    }
    t.lineX = x;
    t.lineY = y;
}

// The font of use in face, where another is in use: a one-byte face's
// fonts hold 256 uses each.
void UseFont(PageText &t, int face, std::uint32_t use) {
    const long key = t.fonts.fonts[static_cast<std::size_t>(face)].oneByte
                         ? static_cast<long>(use / 256)
                         : 65536L + face;
    if (key == t.fontKey) return;
    t.Flush();
    PdfAppendFontName(t.c, t.fonts, face, use);
    t.c += ' ';
    PdfAppendReal(t.c, PdfEmSize);
    t.c += " Tf\n";
    t.fontKey = key;
}

// A line's codes in one string, in the stretch of its glyphs: the cells'
// own, or the ideographs' em stretched to two cells.
void ShowCodes(PageText &t, const std::string &codes, bool wide) {
    if (t.wide != wide) {
        PdfAppendReal(t.c, wide ? t.fonts.stretch * t.fonts.wideRatio : t.fonts.stretch);
        t.c += " Tz\n";
        t.wide = wide;
    }
    if (t.rise != 0) {
        t.c += "0 Ts\n";
        t.rise = 0;
    }
    t.c += '(';
    t.c += codes;
    t.c += ")Tj\n";
}

// The common line: its codes in one string of one font.
void DrawPlainLine(PageText &t, const LaidLine &line, int margin, int slot) {
    MoveTo(t, Hundredths((margin + line.firstCell) * PdfCellPoints), slot);
    UseFont(t, 0, line.block * 256);
    ShowCodes(t, line.codes, false);
}

// A line of wide glyphs of one face: its codes in one string, drawn as
// DrawLine draws its glyphs.
void DrawWideLine(PageText &t, const LaidLine &line, int margin, int slot) {
    const PdfFonts &fonts = t.fonts;
    const double pointsPerUnit = PdfCellPoints / fonts.cellWidth;
    const std::int32_t origin = margin * fonts.cellWidth;
    MoveTo(t, Hundredths((origin + line.firstX) * pointsPerUnit), slot);
    UseFont(t, line.wideFace, 0);
    ShowCodes(t, line.codes, true);
}

void DrawLine(PageText &t, const LaidLine &line, int margin, int slot) {
    const PdfFonts &fonts = t.fonts;
    const double pointsPerUnit = PdfCellPoints / fonts.cellWidth;
    const std::int32_t origin = margin * fonts.cellWidth;
    MoveTo(t, Hundredths((origin + line.glyphs[0].x) * pointsPerUnit), slot);
    std::int32_t pen = line.glyphs[0].x;
    std::size_t span = 0;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        if (span < line.spans.size() && line.spans[span].first == i) {
            t.Flush();
            t.c += "/Span<</ActualText";
            AppendTextString(t.c, line.spans[span].text);
            t.c += ">>BDC\n";
        }
        const LaidGlyph &g = line.glyphs[i];
        const PdfFont &f = fonts.fonts[g.face];
        UseFont(t, g.face, g.use);
        if (g.wide != t.wide) {
            t.Flush();
            PdfAppendReal(t.c, g.wide ? fonts.stretch * fonts.wideRatio : fonts.stretch);
            t.c += " Tz\n";
            t.wide = g.wide;
        }
        const double ratio = t.wide ? fonts.wideRatio : 1.0;
        const long rise = Hundredths(g.rise / 1000.0 * PdfEmSize);
        if (rise != t.rise) {
            t.Flush();
            AppendHundredths(t.c, rise);
            t.c += " Ts\n";
            t.rise = rise;
        }
        // Most glyphs start where the last one brought the pen: no division
        // (an ideograph's was most of the drawing's time).
        const long shift = pen == g.x ? 0 : t.wide ? Rounded((pen - g.x) / ratio) : pen - g.x;
        if (shift != 0) {
            if (t.inString) t.arr += ')';
            t.inString = false;
            PdfAppendInt(t.arr, shift);
            t.numbers = true;
        }
        if (!t.inString) t.arr += '(';
        t.inString = true;
        PdfAppendCode(t.arr, f, g.use);
        pen =
            t.wide
                ? static_cast<std::int32_t>(Rounded(pen - shift * ratio + f.widths[g.use] * ratio))
                : g.x + f.widths[g.use];
        if (span < line.spans.size() && line.spans[span].end == i + 1) {
            t.Flush();
            t.c += "EMC\n";
            ++span;
        }
    }
    t.Flush();
}

// The side's lines laid out, kept for the run, so that a line costs no
// allocation; made by the first side drawn, not at every start.
using LaidSides = LaidLine[2][PageSlotCount];
LaidSides &Laid() {
    static LaidSides laid;
    return laid;
}

void DrawPage(PdfSheetRenderer &r, const SheetSide &side, int page, const PagePlacement &at,
              std::string &c) {
    const int slots = side.geometry.slots;
    bool any = false;
    for (int t = 1; t <= slots && !any; ++t)
        any = !Laid()[page][t - 1].glyphs.empty() || !Laid()[page][t - 1].codes.empty() ||
              (side.lines[page][t - 1].underlined && Laid()[page][t - 1].cells > 0);
    if (!any) return;
    c += "q ";
    AppendScale(c, at.scale);
    c += " 0 0 ";
    AppendScale(c, at.scale);
    c += ' ';
    AppendScale(c, at.left[page]);
    c += ' ';
    AppendScale(c, at.top);
    c += " cm\n";
    PageText text{c, r.fonts};
    std::string bars;
    for (int t = 1; t <= slots; ++t) {
        const SideLine &l = side.lines[page][t - 1];
        const LaidLine &line = Laid()[page][t - 1];
        if (line.plain && line.wideFace != 0)
            DrawWideLine(text, line, l.margin, t);
        else if (line.plain && !line.codes.empty())
            DrawPlainLine(text, line, l.margin, t);
        else if (!line.plain && !line.glyphs.empty())
            DrawLine(text, line, l.margin, t);
        if (l.underlined && line.cells > 0) {
            PdfAppendReal(bars, l.margin * PdfCellPoints);
            bars += ' ';
            PdfAppendReal(bars, -((t - 1) * LinePoints + BaselineBelowTop + UnderlineBelowBaseline +
                                  UnderlineThickness));
            bars += ' ';
            PdfAppendReal(bars, line.cells * PdfCellPoints);
            bars += ' ';
            PdfAppendReal(bars, UnderlineThickness);
            bars += " re\n";
        }
    }
    if (text.begun) c += "ET\n";
    if (!bars.empty()) c += bars + "f\n";
    c += "Q\n";
}

} // namespace

void PdfDrawSide(PdfSheetRenderer &r, const SheetSide &side, std::string &c) {
    // Every line laid out first: the widest one (its ink, or all of an
    // underlined line, with its margin) may change the scale.
    int widest = 0;
    for (int page : {LeftPage, RightPage})
        for (int t = 1; t <= side.geometry.slots; ++t) {
            const SideLine &l = side.lines[page][t - 1];
            LaidLine &line = Laid()[page][t - 1];
            if (l.utf8.empty() && !l.text.empty())
                PdfLayOutCp866Line(r.fonts, l.text, line); // as it came from the program
            else
                PdfLayOutLine(r.fonts, l.utf8, line);
            r.missing += line.missing;
            widest = std::max(widest, l.margin + (l.underlined ? line.cells : line.inkCells));
        }
    // The print run's widest line and full page set every side alike.
    const PlacementSide s = PlacementSideOf(side, widest * PdfCellPoints, PdfCellPoints, LinePoints,
                                            CharPoints, r.pages);
    const PagePlacement at = PlaceSide(r.placement, s);
    if (at.turned) {
        c += "-1 0 0 -1 ";
        PdfAppendReal(c, r.width);
        c += ' ';
        PdfAppendReal(c, r.height);
        c += " cm\n";
    }
    AppendPageMarks(c, r.placement, s);
    for (int page : {LeftPage, RightPage})
        DrawPage(r, side, page, at, c);
}
