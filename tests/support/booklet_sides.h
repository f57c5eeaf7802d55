// A stand-in for the program's own print run, for the PDF tests and
// benchmark: the sheet sides of a booklet as the print run hands them to a
// destination that draws them (the default page layout of 53 lines, sides in
// saddle-stitch order, page 0 a blank half), every line's UTF-8 text given
// by the test.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/page_geometry.h"
#include "output/job/sheet_side.h"

namespace booklet {

// The UTF-8 text of slot 1..57 of page p.
using PageSlotUtf8 = std::function<std::string(int page, int slot)>;

inline std::vector<SheetSide> Sides(int n, const PageSlotUtf8 &text) {
    std::vector<SheetSide> sides;
    int i = 1, j = n, k = (4 - n % 4) % 4;
    for (bool first = true;; first = false) {
        const int front = i;
        int other;
        if (k > 0) {
            other = 0;
            --k;
        } else {
            other = j--;
        }
        SheetSide s{};
        s.geometry = PageGeometryFor(53, false);
        s.pages[LeftPage] = static_cast<std::uint16_t>((front & 1) ? other : front);
        s.pages[RightPage] = static_cast<std::uint16_t>((front & 1) ? front : other);
        s.firstOfRun = first;
        s.sheets = 1;
        for (int page : {LeftPage, RightPage})
            for (int t = 1; t <= s.geometry.slots; ++t)
                if (s.pages[page]) s.lines[page][t - 1].utf8 = text(s.pages[page], t);
        sides.push_back(std::move(s));
        const bool last = j <= i;
        ++i;
        if (last) break;
    }
    return sides;
}

} // namespace booklet
