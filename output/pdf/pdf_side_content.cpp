#include "output/pdf/pdf_side_content.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "output/pdf/page_placement.h"
#include "output/pdf/pdf_fonts.h"

namespace {

// The ROM's characters are 9 dots high: capitals 7 dots, two more for
// descenders. The face is sized so that its capitals stand 6 points high and
// its box-drawing strokes still join from one line to the next at 8/72 inch.
constexpr double EmSize = 8.2;
constexpr double BaselineBelowTop = 7.0; // points from the top of the character cell
// The underline is the lowest pin of the head.
constexpr double UnderlineBelowBaseline = 0.8;
constexpr double UnderlineThickness = 0.6;

constexpr double PointsPerUnitX = 72.0 / EscpUnitsPerInchX;
constexpr double PointsPerUnitY = 72.0 / EscpUnitsPerInchY;

bool IsBlank(std::uint8_t b) {
    return b == 0x20 || b == 0xFF;
}

// The scale and its offsets take more places than positions do.
void PdfAppendScale(std::string &s, double v) {
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.5f", v);
    s.append(b, static_cast<std::size_t>(n));
}

// Characters of one run that lie on one page, placed from the page's own
// column 0.
struct PagePart {
    int page; // 0 left, 1 right
    std::int32_t x, y;
    std::uint16_t pitch;
    std::uint8_t attributes;
    std::uint32_t start, length;
};

// Where a line's right page begins: where the print run marked its left
// page's end, else at the fold, where the printer puts it.
// The halves are looked up by line in a copy sorted by line.
std::int32_t HalfEnd(const std::vector<EscpHalfEnd> &halves, std::int32_t y) {
    const auto at = std::lower_bound(halves.begin(), halves.end(), y,
                                     [](const EscpHalfEnd &h, std::int32_t v) { return h.y < v; });
    return at != halves.end() && at->y == y ? at->x : EscpPaperWidth / 2;
}

void SplitIntoPages(const EscpSheet &sheet, std::vector<PagePart> &parts) {
    parts.clear();
    static std::vector<EscpHalfEnd> halves;
    halves = sheet.halves;
    std::stable_sort(halves.begin(), halves.end(),
                     [](const EscpHalfEnd &a, const EscpHalfEnd &b) { return a.y < b.y; });
    std::int32_t lastY = -1, split = 0;
    for (const EscpRun &run : sheet.runs) {
        if (run.y != lastY) {
            split = HalfEnd(halves, run.y);
            lastY = run.y;
        }
        // Characters starting left of the split belong to the left page.
        std::int64_t left = run.x >= split ? 0 : (split - run.x + run.pitch - 1) / run.pitch;
        left = std::min<std::int64_t>(left, run.length);
        const std::uint32_t n = static_cast<std::uint32_t>(left);
        if (n > 0)
            parts.push_back(PagePart{0, std::max(0, run.x - EscpPaperOffset), run.y, run.pitch,
                                     run.attributes, run.start, n});
        if (n < run.length)
            parts.push_back(PagePart{1, run.x + static_cast<std::int32_t>(n) * run.pitch - split,
                                     run.y, run.pitch, run.attributes, run.start + n,
                                     run.length - n});
    }
}

// How far the part's ink reaches across its page: its last character that
// is not blank, or all of it under an underline.
std::int64_t InkEnd(const EscpSheet &sheet, const PagePart &part) {
    std::uint32_t end = part.length;
    if (!(part.attributes & EscpUnderline))
        while (end > 0 && IsBlank(static_cast<std::uint8_t>(sheet.text[part.start + end - 1])))
            --end;
    return end ? part.x + std::int64_t(end) * part.pitch : 0;
}

void DrawPage(PdfSheetRenderer &r, const EscpSheet &sheet, const std::vector<PagePart> &parts,
              int page, std::int32_t top, std::string &c) {
    c += "BT\n";
    int face = -1;
    double stretch = -1;
    for (const PagePart &part : parts) {
        if (part.page != page) continue;
        const char *text = sheet.text.data() + part.start;
        std::uint32_t first = 0, end = part.length;
        while (first < end && IsBlank(static_cast<std::uint8_t>(text[first])))
            ++first;
        while (end > first && IsBlank(static_cast<std::uint8_t>(text[end - 1])))
            --end;
        if (first == end) continue;
        const int f = PdfUsableFace(r, part.attributes & (EscpBold | EscpItalic));
        PdfFace &pf = r.faces[f];
        if (f != face) {
            c += PdfFaceResource[f];
            c += ' ';
            PdfAppendReal(c, EmSize);
            c += " Tf\n";
            face = f;
        }
        // Scaled across so that one character takes exactly the pitch.
        const double s = part.pitch * PointsPerUnitX / (pf.advance * EmSize) * 100;
        if (s != stretch) {
            PdfAppendReal(c, s);
            c += " Tz\n";
            stretch = s;
        }
        c += "1 0 0 1 ";
        PdfAppendReal(c, (part.x + std::int64_t(first) * part.pitch) * PointsPerUnitX);
        c += ' ';
        PdfAppendReal(c, -((part.y - top) * PointsPerUnitY + BaselineBelowTop));
        c += " Tm (";
        PdfAppendCodes(c, pf, text + first, end - first);
        c += ") Tj\n";
        for (std::uint32_t i = first; i < end; ++i) {
            bool &u = pf.used[static_cast<std::uint8_t>(text[i])];
            pf.changed = pf.changed || !u;
            u = true;
        }
        pf.anyUsed = true;
    }
    c += "ET\n";
    bool underlines = false;
    for (const PagePart &part : parts) {
        if (part.page != page || !(part.attributes & EscpUnderline)) continue;
        PdfAppendReal(c, part.x * PointsPerUnitX);
        c += ' ';
        PdfAppendReal(c, -((part.y - top) * PointsPerUnitY + BaselineBelowTop +
                           UnderlineBelowBaseline + UnderlineThickness));
        c += ' ';
        PdfAppendReal(c, std::int64_t(part.length) * part.pitch * PointsPerUnitX);
        c += ' ';
        PdfAppendReal(c, UnderlineThickness);
        c += " re\n";
        underlines = true;
    }
    if (underlines) c += "f\n";
}

} // namespace

void PdfDrawSide(PdfSheetRenderer &r, const EscpSheet &sheet, std::string &c) {
    static std::vector<PagePart> parts; // kept, so that a side costs no allocation
    SplitIntoPages(sheet, parts);
    std::int32_t top = EscpPaperLength, bottom = 0;
    std::int64_t inked = 0;
    bool has[2] = {false, false};
    for (const EscpRun &run : sheet.runs) {
        top = std::min(top, run.y);
        bottom = std::max(bottom, run.y + EscpCharHeight);
    }
    for (const PagePart &part : parts) {
        inked = std::max(inked, InkEnd(sheet, part));
        has[part.page] = true;
    }
    PlacementSide s{};
    s.widest = inked * PointsPerUnitX;
    s.sidesBefore = r.pages;
    s.sheets = 1;
    const EscpSideFacts &facts = sheet.facts;
    if (facts.given && facts.lines > 0) {
        // The print run's widest line and full page set every side alike;
        // the page's first line is one line below where the facts came.
        s.runWidest = std::int64_t(facts.columns) * EscpCondensedPitch * PointsPerUnitX;
        s.pageHeight = ((facts.lines - 1) * facts.lineSpacing + EscpCharHeight) * PointsPerUnitY;
        top = facts.y + facts.lineSpacing;
        s.height = top < bottom ? (bottom - top) * PointsPerUnitY : 0;
        s.sheet = facts.sheet;
        s.sheets = facts.sheets;
    } else if (top < bottom) {
        s.height = (bottom - top) * PointsPerUnitY;
    } else {
        top = 0;
    }
    const PagePlacement at = PlaceSide(r.placement, s);
    if (at.turned) {
        c += "-1 0 0 -1 ";
        PdfAppendReal(c, r.width);
        c += ' ';
        PdfAppendReal(c, r.height);
        c += " cm\n";
    }
    AppendPageMarks(c, r.placement, s);
    for (int page = 0; page < 2; ++page) {
        if (!has[page]) continue;
        c += "q ";
        PdfAppendScale(c, at.scale);
        c += " 0 0 ";
        PdfAppendScale(c, at.scale);
        c += ' ';
        PdfAppendScale(c, at.left[page]);
        c += ' ';
        PdfAppendScale(c, at.top);
        c += " cm\n";
        DrawPage(r, sheet, parts, page, top, c);
        c += "Q\n";
    }
}
