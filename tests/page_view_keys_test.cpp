// The key table of the Page View over its state: page, visible slot range,
// redraw flag, and when the page is read again.
#include <gtest/gtest.h>

#include <vector>

#include "output/page_view_keys.h"
#include "ui/keys.h"

// How gtest shows a state in a failure.
static void PrintTo(const PageViewState &s, std::ostream *os) {
    *os << "{page " << s.page << ", " << s.first << "-" << s.last << (s.redraw ? ", redraw}" : "}");
}

namespace {
// One case of the first table. The keys run in turn on a copy of the before state, and only the
// state and step left by the last key are compared.
struct Row {
    const char *what;
    // The rows expect Down to stop once last reaches L + 2 and Ctrl-End to put last at L + 4,
    // neither going below 50. L = 53 gives 55 and 57, L = 49 gives 51 for Down, and L = 40 stays
    // at 1-50.
    int pageCount, lines;            // PageCount and L
    // Ranges in both tables span 50 slots, so last is first + 49; a new row should keep to that.
    PageViewState before;            // page, first, last, redraw
    std::vector<std::uint16_t> keys; // pressed in order
    // The redraw flag belongs to the last key alone. Nine Downs from 1-50 at L = 53 scroll five
    // times to 6-55, then four do nothing, so the flag ends false.
    PageViewState after;
    PageViewStep lastStep;
};

// Redraw counts as part of the state, so a key that reaches the right slots but asks for a
// needless redraw still fails its row.
bool Same(const PageViewState &a, const PageViewState &b) {
    return a.page == b.page && a.first == b.first && a.last == b.last && a.redraw == b.redraw;
}

std::vector<std::uint16_t> Times(int n, std::uint16_t key) {
    // The parentheses select the constructor taking a count and a value; braces would select the
    // one taking a list of elements.
    return std::vector<std::uint16_t>(n, key);
}

using K = PageViewStep;
// Page 3 of 5 leaves room to leaf both ways, and the flag starts false so that a true afterwards
// must come from the key.
const PageViewState Top{3, 1, 50, false};
} // namespace

TEST(PageViewKeys, TableOverTheViewsState) {
    const Row rows[] = {
        {"PgUp leafs back", 5, 53, Top, {Key::PgUp}, {2, 1, 50, true}, K::Refetch},
        {"PgUp on page 1: same page, read again, no redraw",
         5,
         53,
         {1, 4, 53, false},
         {Key::PgUp},
         {1, 1, 50, false},
         K::Refetch},
        {"PgDn leafs on", 5, 53, Top, {Key::PgDn}, {4, 1, 50, true}, K::Refetch},
        {"PgDn on the last page scrolled down: range back to the top, no redraw",
         5,
         53,
         {5, 6, 55, false},
         {Key::PgDn},
         {5, 1, 50, false},
         K::Refetch},
        {"... so a following Down shows slots 2-51",
         5,
         53,
         {5, 6, 55, false},
         {Key::PgDn, Key::Down},
         {5, 2, 51, true},
         K::Stay},
        {"Home from a scrolled page",
         5,
         53,
         {4, 3, 52, false},
         {Key::Home},
         {1, 1, 50, true},
         K::Refetch},
        {"End", 5, 53, Top, {Key::End}, {5, 1, 50, true}, K::Refetch},
        {"Home on page 1 still redraws",
         1,
         53,
         {1, 1, 50, false},
         {Key::Home},
         {1, 1, 50, true},
         K::Refetch},
        {"L = 53: Down stops at 6-55", 5, 53, Top, Times(9, Key::Down), {3, 6, 55, false}, K::Stay},
        {"L = 53: Down from 6-55 does nothing",
         5,
         53,
         {3, 6, 55, false},
         {Key::Down},
         {3, 6, 55, false},
         K::Stay},
        {"L = 53: Ctrl-End shows 8-57", 5, 53, Top, {Key::CtrlEnd}, {3, 8, 57, true}, K::Stay},
        {"L = 53: Up from 8-57 works",
         5,
         53,
         {3, 8, 57, false},
         {Key::Up},
         {3, 7, 56, true},
         K::Stay},
        {"L = 53: Down from 8-57 does not",
         5,
         53,
         {3, 8, 57, false},
         {Key::Down},
         {3, 8, 57, false},
         K::Stay},
        {"Up at the top does nothing", 5, 53, Top, {Key::Up}, {3, 1, 50, false}, K::Stay},
        {"Ctrl-Home back to the top",
         5,
         53,
         {3, 8, 57, false},
         {Key::CtrlHome},
         {3, 1, 50, true},
         K::Stay},
        {"L = 40: Down never scrolls", 5, 40, Top, {Key::Down}, {3, 1, 50, false}, K::Stay},
        {"L = 40: Ctrl-End is Ctrl-Home",
         5,
         40,
         {3, 1, 50, false},
         {Key::CtrlEnd},
         {3, 1, 50, true},
         K::Stay},
        {"L = 48: Down never scrolls", 5, 48, Top, {Key::Down}, {3, 1, 50, false}, K::Stay},
        {"L = 49: Down scrolls once", 5, 49, Top, Times(3, Key::Down), {3, 2, 51, false}, K::Stay},
        {"L = 1: Ctrl-End not below slot 1", 5, 1, Top, {Key::CtrlEnd}, {3, 1, 50, true}, K::Stay},
        {"another key: nothing, no redraw",
         5,
         53,
         {3, 4, 53, true},
         {Key::Enter},
         {3, 4, 53, false},
         K::Stay},
        {"Esc leaves", 5, 53, Top, {Key::Esc}, Top, K::Leave},
    };
    for (const Row &r : rows) {
        // The key function changes the state in place, so each row works on its own copy.
        PageViewState s = r.before;
        PageViewStep step = K::Stay;
        // State carries over from key to key while step is overwritten. PgDn then Down on the last
        // page goes from 6-55 to 1-50 to 2-51 and ends with Stay, although PgDn alone gives
        // Refetch.
        for (std::uint16_t k : r.keys)
            step = ApplyPageViewKey(s, k, r.pageCount, PageGeometryFor(r.lines, true));
        // EXPECT_TRUE would report only a false value, so the state reached is printed through
        // PrintTo above.
        EXPECT_TRUE(Same(s, r.after)) << r.what << ": got " << testing::PrintToString(s);
        EXPECT_EQ(step, r.lastStep) << r.what;
    }
}

TEST(PageViewKeys, ViewStartsAtTheTopOfThePageWithARedraw) {
    PageViewState s = StartPageView(7);
    // The flag starts true so that the first picture is drawn before a key has asked for it.
    EXPECT_TRUE(Same(s, {7, 1, 50, true}));
}

// The enlarged view over the same state: its window of the page area (top)
// moves first, the slots after; the page keys keep the zoom.
TEST(PageViewKeys, EnlargedViewTable) {
    // The lowest position of the window: from this top its rows end exactly at the foot of the
    // page area. Down moves the slots only from here.
    const int last = PageAreaRows - ZoomShownRows;
    struct ZRow {
        const char *what;
        PageViewState before;
        PageZoomState zoomBefore;
        std::uint16_t key;
        // A false redraw here does not mean an unchanged picture: Down inside the area moves only
        // the zoom's top, which zoomAfter checks.
        PageViewState after;
        PageZoomState zoomAfter;
        // Enlarged, Home stays on page 3 and expects Stay; not enlarged, it goes to page 1 and
        // expects Refetch.
        PageViewStep step;
    } rows[] = {
        {"+ enlarges", Top, {false, 0}, Key::Char('+'), Top, {true, 0}, K::Stay},
        {"- goes back",
         {3, 4, 53, false},
         {true, 18},
         Key::Char('-'),
         {3, 4, 53, false},
         {false, 0},
         K::Stay},
        {"Down moves over the area", Top, {true, 0}, Key::Down, Top, {true, ZoomStep}, K::Stay},
        {"Down at the area's end scrolls the slots",
         Top,
         {true, last},
         Key::Down,
         {3, 2, 51, true},
         {true, last},
         K::Stay},
        {"Up at the top scrolls the slots back",
         {3, 2, 51, false},
         {true, 0},
         Key::Up,
         {3, 1, 50, true},
         {true, 0},
         K::Stay},
        {"Home: the page's top",
         {3, 5, 54, false},
         {true, 30},
         Key::Home,
         {3, 1, 50, true},
         {true, 0},
         K::Stay},
        {"End: the page's foot", Top, {true, 0}, Key::End, {3, 8, 57, true}, {true, last}, K::Stay},
        {"PgDn keeps the zoom, from the top",
         {3, 5, 54, false},
         {true, 30},
         Key::PgDn,
         {4, 1, 50, true},
         {true, 0},
         K::Refetch},
        {"Left does nothing", Top, {true, 12}, Key::Left, Top, {true, 12}, K::Stay},
        {"not enlarged, Home is the first page",
         {3, 5, 54, false},
         {false, 0},
         Key::Home,
         {1, 1, 50, true},
         {false, 0},
         K::Refetch},
        {"Esc leaves", Top, {true, 12}, Key::Esc, Top, {true, 12}, K::Leave},
    };
    for (const ZRow &r : rows) {
        PageViewState s = r.before;
        PageZoomState z = r.zoomBefore;
        // This call changes both s and z, so it must come before the checks below. Page count 5
        // and L = 53 are fixed for the table, which is why End expects slots 8-57.
        EXPECT_EQ(ApplyPageViewKeyZoomed(s, z, r.key, 5, PageGeometryFor(53, true)), r.step)
            << r.what;
        EXPECT_TRUE(Same(s, r.after)) << r.what << ": got " << testing::PrintToString(s);
        EXPECT_EQ(z.on, r.zoomAfter.on) << r.what;
        // Top is checked even with the zoom off: minus must take it from 18 back to 0.
        EXPECT_EQ(z.top, r.zoomAfter.top) << r.what;
    }
}
