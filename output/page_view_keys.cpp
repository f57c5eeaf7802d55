/*
 * Turns a keystroke into changes of the view's state and tells the caller whether to go on, read
 * the page again or leave. Nothing is drawn or read here: the caller acts on the returned step and
 * on the redraw flag. The zoomed form handles the keys that move the enlarged window and passes
 * the others to the plain one, which moves by pages and slots.
 */
#include "output/page_view_keys.h"

#include <algorithm>

#include "ui/keys.h"

PageViewState StartPageView(int page) {
    return {page, 1, ViewSlots, true};
}

PageViewStep ApplyPageViewKey(PageViewState &s, std::uint16_t key, int pageCount,
                              const PageGeometry &page) {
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
    // Page keys end here, so the second switch sees only keys that keep the page.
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
        if (s.last < page.slots - 2) {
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
        // The end of the page with its last slot, L + 4, at the bottom.
        s.first = std::max(1, page.slots - (ViewSlots - 1));
        s.redraw = true;
        break;
    default:
        break;
    }
    // Worked out anew after every key that stays, so last cannot drift from first.
    s.last = s.first + ViewSlots - 1;
    return PageViewStep::Stay;
}

namespace {
// The lowest window top, 311 - 237 = 74, at which the area's last row is shown.
constexpr int ZoomLastTop = PageAreaRows - ZoomShownRows;
} // namespace

PageViewStep ApplyPageViewKeyZoomed(PageViewState &s, PageZoomState &z, std::uint16_t key,
                                    int pageCount, const PageGeometry &page) {
    const std::uint8_t ch = Key::CharOf(key);
    if (ch == '+' || ch == '-') {
        // Either sign puts the window back at the top, even if the enlargement was already on. The
        // slots stay the same, so no redraw is asked for; the caller sees the changed zoom.
        z = {ch == '+', 0};
        s.redraw = false;
        return PageViewStep::Stay;
    }
    if (!z.on) return ApplyPageViewKey(s, key, pageCount, page);
    switch (key) {
    case Key::Down:
        if (z.top < ZoomLastTop) {
            // Steps of 6 do not divide 74: after 72 the top is held at 74 and not 78.
            z.top = std::min(z.top + ZoomStep, ZoomLastTop);
            s.redraw = false;
            return PageViewStep::Stay;
        }
        // With the window at its edge, the key falls through to the plain handler and scrolls by
        // one slot.
        break;
    case Key::Up:
        if (z.top > 0) {
            z.top = std::max(z.top - ZoomStep, 0);
            s.redraw = false;
            return PageViewStep::Stay;
        }
        break;
    case Key::Home:
    case Key::CtrlHome:
        z.top = 0;
        // Passed on as CtrlHome, because a plain Home would go to page 1.
        return ApplyPageViewKey(s, Key::CtrlHome, pageCount, page);
    case Key::End:
    case Key::CtrlEnd:
        z.top = ZoomLastTop;
        return ApplyPageViewKey(s, Key::CtrlEnd, pageCount, page);
    case Key::Left:
    case Key::Right:
        s.redraw = false; // the page's whole width is shown
        return PageViewStep::Stay;
    default:
        break;
    }
    const PageViewStep step = ApplyPageViewKey(s, key, pageCount, page);
    if (step == PageViewStep::Refetch) z.top = 0;
    return step;
}
