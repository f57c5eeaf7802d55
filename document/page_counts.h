// Counts derived from a number of pages: the blank pages that fill the last
// sheet of four pages, and the booklets of 40 pages.
#pragma once
#include <cstdint>

constexpr int PagesPerBooklet = 40;

inline std::uint8_t BlankPageCount(std::uint16_t n) {
    return static_cast<std::uint8_t>((4 - n % 4) % 4);
}
inline std::uint8_t BookletCount(std::uint16_t pageCount) {
    return static_cast<std::uint8_t>(pageCount / PagesPerBooklet +
                                     (pageCount % PagesPerBooklet != 0));
}
