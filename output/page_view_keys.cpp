#include "output/page_view_keys.h"

#include <algorithm>

#include "ui/keys.h"

PageViewState StartPageView(int page) {
    return {page, 1, ViewSlots, true};
}

PageViewStep ApplyPageViewKey(PageViewState &s, std::uint16_t key, int pageCount,
                              int linesPerPage) {
    s.redraw = false;
    bool pageKey = true;
    switch (key) {
    case Key::PgUp:
        if (s.page > 1) {
            --s.page;
            s.redraw = true;
        }
        break;
    case Key::PgDn:
        if (s.page < pageCount) {
            ++s.page;
            s.redraw = true;
        }
        break;
    case Key::Home:
        s.page = 1;
        s.redraw = true;
        break;
    case Key::End:
        s.page = pageCount;
        s.redraw = true;
        break;
    case Key::Esc:
        return PageViewStep::Leave;
    default:
        pageKey = false;
        break;
    }
    if (pageKey) {
        // Even when the page stays (PgUp on page 1), it is read again and
        // shown from its top.
        s.first = 1;
        s.last = ViewSlots;
        return PageViewStep::Refetch;
    }
    switch (key) {
    case Key::Down:
        // Scrolling stops at the last body line, L + 2.
        if (s.last < linesPerPage + 2) {
            ++s.first;
            s.redraw = true;
        }
        break;
    case Key::Up:
        if (s.first > 1) {
            --s.first;
            s.redraw = true;
        }
        break;
    case Key::CtrlHome:
        s.first = 1;
        s.redraw = true;
        break;
    case Key::CtrlEnd:
        // The end of the page with its foot line, slot L + 4, at the bottom.
        s.first = std::max(1, linesPerPage + 4 - (ViewSlots - 1));
        s.redraw = true;
        break;
    default:
        break;
    }
    s.last = s.first + ViewSlots - 1;
    return PageViewStep::Stay;
}
