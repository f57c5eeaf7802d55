#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/page_counts.h"

namespace {

// The booklets of a text as "first-last" ranges.
std::vector<std::string> Booklets(std::uint16_t pages, BookletSize size) {
    std::vector<std::string> out;
    const int n = BookletCount(pages, size);
    for (int m = 1; m <= n; ++m)
        out.push_back(std::to_string(BookletFirstPage(pages, size, static_cast<std::uint8_t>(m))) +
                      "-" +
                      std::to_string(BookletLastPage(pages, size, static_cast<std::uint8_t>(m))));
    return out;
}

TEST(BookletSplit, FixedSizesAndBalancedBooklets) {
    const BookletSize auto_{40, true};
    struct Case {
        std::uint16_t pages;
        BookletSize size;
        std::vector<std::string> booklets;
    } cases[] = {
        {40, {}, {"1-40"}},
        {41, {}, {"1-40", "41-41"}},
        {100, {}, {"1-40", "41-80", "81-100"}},
        {43, {8, false}, {"1-8", "9-16", "17-24", "25-32", "33-40", "41-43"}},
        {5, {4, false}, {"1-4", "5-5"}},
        {300, {200, false}, {"1-200", "201-300"}},
        {43, auto_, {"1-24", "25-43"}}, // not 40 + 3
        {41, auto_, {"1-24", "25-41"}}, // 11 sheets: 6 and 5
        {80, auto_, {"1-40", "41-80"}}, // even already
        {81, auto_, {"1-28", "29-56", "57-81"}},
        {7, auto_, {"1-7"}},
        {1, auto_, {"1-1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Booklets(c.pages, c.size), c.booklets)
            << c.pages << " pages, " << int(c.size.pages) << (c.size.balanced ? " auto" : "");
    EXPECT_EQ(BookletCount(0, auto_), 0);
}

// Every text from 1 to 900 pages: the balanced booklets cover it in order,
// are as few as booklets of 40 allow, at most 40 pages, whole sheets
// decreasing by at most one sheet, and only the last holds blank pages, fewer
// than a sheet's four.
TEST(BookletSplit, BalancedBookletsHoldForEveryLength) {
    const BookletSize size{40, true};
    for (int pages = 1; pages <= 900; ++pages) {
        SCOPED_TRACE(pages);
        const int n = BookletCount(static_cast<std::uint16_t>(pages), size);
        ASSERT_EQ(n, (pages + 39) / 40);
        int next = 1, previousSheets = 1 << 20, firstSheets = 0;
        for (int m = 1; m <= n; ++m) {
            const auto p = static_cast<std::uint16_t>(pages);
            const int first = BookletFirstPage(p, size, static_cast<std::uint8_t>(m));
            const int last = BookletLastPage(p, size, static_cast<std::uint8_t>(m));
            ASSERT_EQ(first, next);
            ASSERT_GE(last, first);
            const int sheets = (last - first + 1 + 3) / 4;
            ASSERT_LE(sheets, 10);
            ASSERT_LE(sheets, previousSheets);
            if (m == 1) firstSheets = sheets;
            ASSERT_LE(firstSheets - sheets, 1);
            if (m < n) {
                ASSERT_EQ((last - first + 1) % 4, 0);
            }
            previousSheets = sheets;
            next = last + 1;
        }
        ASSERT_EQ(next, pages + 1);
    }
}

} // namespace
