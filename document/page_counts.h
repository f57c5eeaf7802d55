// Counts derived from a number of pages: the blank pages that fill the last
// sheet of four pages, and how a text is cut into booklets.
#pragma once
#include <cstdint>

constexpr int PagesPerBooklet = 40;

inline std::uint8_t BlankPageCount(std::uint16_t n) {
    return static_cast<std::uint8_t>((4 - n % 4) % 4);
}

// How big the booklets are: every one `pages` pages (a multiple of 4), the
// last one shorter; or, balanced, the fewest booklets of at most 40 pages,
// as equal as whole sheets allow, the larger first, no sheet left blank.
struct BookletSize {
    std::uint8_t pages = PagesPerBooklet;
    bool balanced = false;
};

// The booklets of a text of pageCount pages (at most 225, of 4 pages each).
std::uint8_t BookletCount(std::uint16_t pageCount, BookletSize size = {});
// The first and last page of booklet m (from 1) of a text of pageCount pages.
std::uint16_t BookletFirstPage(std::uint16_t pageCount, BookletSize size, std::uint8_t m);
std::uint16_t BookletLastPage(std::uint16_t pageCount, BookletSize size, std::uint8_t m);
