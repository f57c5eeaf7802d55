#include "output/pdf/page_placement.h"

#include <algorithm>
#include <cstdio>

namespace {

// Room left for glyphs that reach a little past their cell.
constexpr double InkSlack = 1.0;

constexpr double Mm = 72 / 25.4;
// The marks stand between 3 and 8 mm from the paper's edge, in the margin.
constexpr double MarkFrom = 3 * Mm, MarkTo = 8 * Mm;
constexpr double MarkWidth = 0.5;

void Append(std::string &s, double v) {
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.3f", v);
    s.append(b, static_cast<std::size_t>(n));
}

void Line(std::string &c, double x0, double y0, double x1, double y1) {
    Append(c, x0);
    c += ' ';
    Append(c, y0);
    c += " m ";
    Append(c, x1);
    c += ' ';
    Append(c, y1);
    c += " l\n";
}

double MaxCreep(const PlacementRequest &r) {
    return r.creep > 0 && r.sheets > 1 ? r.creep * (r.sheets - 1) : 0;
}

} // namespace

PagePlacement PlacePages(const PlacementRequest &r) {
    const double margin = PageMinMargin + InkSlack;
    const double spread = MaxCreep(r);
    // The widest creep is kept out of the room, so that the innermost sheet's
    // pages keep their inner margin and the outermost's their outer one.
    const double roomWide = std::max(1.0, r.sheet.width / 2 - 2 * margin - spread);
    const double roomHigh = std::max(1.0, r.sheet.height - 2 * margin);
    double scale = PageMaxScale;
    if (r.blockWidth > 0) scale = std::min(scale, roomWide / r.blockWidth);
    if (r.blockHeight > 0) scale = std::min(scale, roomHigh / r.blockHeight);
    const double box = r.blockWidth * scale;
    const int sheet = std::clamp(r.sheetIndex, 0, std::max(r.sheets - 1, 0));
    const double creep = r.creep > 0 ? r.creep * sheet : 0;
    PagePlacement p;
    p.scale = scale;
    // The left page's block from its outer margin, moved toward the fold by
    // the creep; the right page is its mirror image about the fold.
    p.originX[0] = margin + (roomWide - box) / 2 + std::min(creep, spread);
    p.originX[1] = r.sheet.width - p.originX[0] - box;
    p.originY = r.sheet.height - (r.sheet.height - r.blockHeight * scale) / 2;
    p.cellWidth = r.cellWidth * scale;
    p.lineHeight = r.lineHeight * scale;
    return p;
}

void AppendPageMarks(std::string &c, const PlacementRequest &r) {
    const double w = r.sheet.width, h = r.sheet.height;
    c += "q 0 G ";
    Append(c, MarkWidth);
    c += " w [] 0 d\n";
    Line(c, w / 2, h - MarkFrom, w / 2, h - MarkTo);
    Line(c, w / 2, MarkFrom, w / 2, MarkTo);
    // Nested in the booklet, a sheet stands out at the fore-edge by the
    // paper of the sheets outside it: it is trimmed there.
    const int sheet = std::clamp(r.sheetIndex, 0, std::max(r.sheets - 1, 0));
    const double trim = r.creep > 0 ? r.creep * sheet : 0;
    if (trim > 0) {
        for (const double x : {trim, w - trim}) {
            Line(c, x, h - MarkFrom, x, h - MarkTo);
            Line(c, x, MarkFrom, x, MarkTo);
        }
    }
    c += "S Q\n";
}
