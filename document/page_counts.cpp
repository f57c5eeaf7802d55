/*
 * Cuts a page count into booklets, of a fixed size or as even as whole sheets allow. A booklet's
 * last page is found from the first page of the next, so the ranges join without gaps.
 */
#include "document/page_counts.h"

namespace {

int Sheets(std::uint16_t pageCount) {
    return (pageCount + 3) / 4;
}

int Count(std::uint16_t pageCount, BookletSize size) {
    if (pageCount == 0) return 0;
    // Ten sheets fill a booklet: 90 pages are 23 sheets, hence 3 booklets.
    if (size.balanced) return (Sheets(pageCount) + PagesPerBooklet / 4 - 1) / (PagesPerBooklet / 4);
    // A size below 4 falls back to 40, which also rules out dividing by zero.
    const int each = size.pages >= 4 ? size.pages : PagesPerBooklet;
    return (pageCount + each - 1) / each;
}

// The sheets of booklet m (from 1) of a balanced split: the sheets shared
// out evenly, the first booklets one more where they do not go evenly.
int BalancedSheets(std::uint16_t pageCount, int booklets, int m) {
    const int sheets = Sheets(pageCount);
    // 23 sheets in 3 booklets go 8, 8, 7.
    return sheets / booklets + (m <= sheets % booklets ? 1 : 0);
}

} // namespace

std::uint8_t BookletCount(std::uint16_t pageCount, BookletSize size) {
    return static_cast<std::uint8_t>(Count(pageCount, size));
}

std::uint16_t BookletFirstPage(std::uint16_t pageCount, BookletSize size, std::uint8_t m) {
    if (m < 1) m = 1;
    if (!size.balanced) {
        const int each = size.pages >= 4 ? size.pages : PagesPerBooklet;
        return static_cast<std::uint16_t>((m - 1) * each + 1);
    }
    const int booklets = Count(pageCount, size);
    int first = 1;
    // With 90 pages, booklet 3 starts at 1 + 32 + 32 = 65.
    for (int k = 1; k < m && k <= booklets; ++k)
        first += 4 * BalancedSheets(pageCount, booklets, k);
    return static_cast<std::uint16_t>(first);
}

std::uint16_t BookletLastPage(std::uint16_t pageCount, BookletSize size, std::uint8_t m) {
    // At 255, m + 1 would wrap to 0 in a byte.
    const int next = m < 255 ? BookletFirstPage(pageCount, size, static_cast<std::uint8_t>(m + 1))
                             : pageCount + 1;
    const int last = next - 1;
    return static_cast<std::uint16_t>(last > pageCount ? pageCount : last);
}
