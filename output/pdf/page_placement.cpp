#include "output/pdf/page_placement.h"

#include <algorithm>

namespace {

// What no ink comes nearer to: the paper's edges, and the fold.
constexpr double OuterMargin = 5 * 72 / 25.4;
constexpr double FoldMargin = 8 * 72 / 25.4;

// Room left for glyphs that reach a little past their cell.
constexpr double InkSlack = 1.0;

} // namespace

PagePlacement PlacePages(SheetSize sheet, PageBlock block) {
    // Both pages alike, as large as the printer makes them at most, so that
    // the widest line fits its half and the block of lines the paper's
    // height.
    const double room = sheet.width / 2 - FoldMargin - OuterMargin - 2 * InkSlack;
    double scale = std::min(1.0, room / block.width);
    if (block.height > 0) scale = std::min(scale, (sheet.height - 2 * OuterMargin) / block.height);
    const double box = block.width * scale;
    const double below = block.height > 0 ? (sheet.height - block.height * scale) / 2 : 0;
    PagePlacement p;
    p.scale = scale;
    p.originX[0] = OuterMargin + InkSlack + (room - box) / 2;
    p.originX[1] = sheet.width / 2 + FoldMargin + InkSlack + (room - box) / 2;
    p.originY = sheet.height - below;
    return p;
}
