// The keys of the Page View over its state: the page shown, the visible slot
// range and whether the picture must be drawn again.
#pragma once
#include <cstdint>

struct PageViewState {
    int page;    // sequence number, 1..PageCount
    int first;   // first visible slot
    int last;    // last visible slot, first + 49
    bool redraw; // the picture is drawn again before the next key
};

enum class PageViewStep : std::uint8_t {
    Stay,    // go on with the next key
    Refetch, // read the page again (PgUp, PgDn, Home, End)
    Leave,   // Esc
};

constexpr int ViewSlots = 50; // slots on the screen at a time

// The start of a view at page p: slots 1 to 50, to be drawn.
PageViewState StartPageView(int page);

// One keystroke. linesPerPage is L; a page covers slots 1 to L + 4. The page
// keys also bring the range back to slots 1 to 50, as the page is read anew.
PageViewStep ApplyPageViewKey(PageViewState &s, std::uint16_t key, int pageCount, int linesPerPage);
