#include "base/text_cells.h"

#include <cstdint>
#include <iterator>

#include "base/utf8.h"

namespace {

struct CellRange {
    char32_t from, to;
};
#include "base/text_cells_table.inc"

bool InRanges(const CellRange *r, std::size_t n, char32_t cp) {
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (r[mid].to < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < n && r[lo].from <= cp;
}

int LookUp(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return 1;
    // The soft hyphen and the emoji modifiers (skin tones) show nothing of
    // their own: the one breaks a word only at a line's end, the others
    // colour the emoji before them.
    if (cp == 0x00AD || (cp >= 0x1F3FB && cp <= 0x1F3FF)) return 0;
    if (InRanges(ZeroCellRanges, std::size(ZeroCellRanges), cp)) return 0;
    if (InRanges(TwoCellRanges, std::size(TwoCellRanges), cp)) return 2;
    return 1;
}

// The Basic Multilingual Plane, two bits a code point, each block of 256
// made at its first look-up: a text being wrapped asks for every character,
// mostly of a few blocks.
struct PlaneTable {
    std::uint8_t bits[0x10000 / 4];
    bool made[0x100];
};
PlaneTable Plane;

int PlaneCells(char32_t cp) {
    const unsigned block = cp >> 8;
    if (!Plane.made[block]) {
        for (char32_t c = block << 8; c < ((block + 1) << 8); ++c)
            Plane.bits[c >> 2] |= static_cast<std::uint8_t>(LookUp(c) << ((c & 3) * 2));
        Plane.made[block] = true;
    }
    return (Plane.bits[cp >> 2] >> ((cp & 3) * 2)) & 3;
}

} // namespace

int CharCells(char32_t cp) {
    if (cp >= 0x20 && cp < 0x300) return cp == 0x00AD || cp == 0x7F ? LookUp(cp) : 1;
    if (cp >= 0x10000) return LookUp(cp);
    return PlaneCells(cp);
}

namespace {

// Walks the text a character at a time: f(start, end, cells), true to go on.
template <class F> void EachChar(std::string_view s, F &&f) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const auto b = static_cast<std::uint8_t>(s[i]);
        int cells;
        if (b < 0x80) {
            ++i;
            cells = CharCells(b);
        } else {
            Utf8Decoder d{};
            char32_t cp = 0;
            cells = 1;
            while (i < s.size()) {
                const Utf8Step step = Utf8Feed(d, static_cast<std::uint8_t>(s[i]), cp);
                if (step == Utf8Step::More) {
                    ++i;
                    continue;
                }
                if (step == Utf8Step::Char) {
                    ++i;
                    cells = CharCells(cp);
                } else if (step == Utf8Step::Dropped) {
                    ++i;
                }
                break;
            }
            if (i == start) ++i; // a broken piece moves on all the same
        }
        if (!f(start, i, cells)) return;
    }
}

} // namespace

std::size_t TextCells(std::string_view utf8) {
    std::size_t total = 0;
    EachChar(utf8, [&](std::size_t, std::size_t, int cells) {
        total += static_cast<std::size_t>(cells);
        return true;
    });
    return total;
}

std::size_t PrefixWithinCells(std::string_view utf8, std::size_t cells) {
    std::size_t used = 0, end = 0;
    EachChar(utf8, [&](std::size_t, std::size_t to, int c) {
        if (used + static_cast<std::size_t>(c) > cells) return false;
        used += static_cast<std::size_t>(c);
        end = to;
        return true;
    });
    return end;
}
