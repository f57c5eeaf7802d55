// The keys of the Page View over its state: the page shown, the visible slot
// range and whether the picture must be drawn again.
#pragma once
#include <cstdint>

#include "document/page_geometry.h"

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

// One keystroke over a page of slots 1 to page.slots (L + 4). The page
// keys also bring the range back to slots 1 to 50, as the page is read anew.
PageViewStep ApplyPageViewKey(PageViewState &s, std::uint16_t key, int pageCount,
                              const PageGeometry &page);

// The enlarged view (+): the page's width fills the picture, and the view
// shows a window of the page area from its row top on (rows of the 640 x
// 350 screen). Outside it the keys are the design's.
struct PageZoomState {
    bool on;
    int top;
};
// The page area's rows, and how many of them the enlarged view shows at once.
constexpr int PageAreaRows = 311;
constexpr int ZoomShownRows = 237; // the area's width, 461, enlarged to 640; 330 rows shown
constexpr int ZoomStep = 6;        // one line of the page

// One keystroke with the enlarged view in mind: + and - (main keyboard or
// keypad) switch it; in it the arrows move over the page, first over the
// area drawn and then slot by slot, and Home and End go to the page's top
// and bottom. PgUp and PgDn keep their meaning and the enlargement, showing
// the new page from its top.
PageViewStep ApplyPageViewKeyZoomed(PageViewState &s, PageZoomState &z, std::uint16_t key,
                                    int pageCount, const PageGeometry &page);
