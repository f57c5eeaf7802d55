/*
 * Draws boxes straight into Video and keeps what lay under them. A caller settles whether the
 * shadow fits, takes the covered area, saves it, and then draws box, title and shadow; restoring
 * the same area undoes all of it. The drawing calls end in Touch to mark Video as changed, and
 * only Explode presents by itself, since its steps must be seen one by one.
 */
#include "ui/box.h"

#include <algorithm>

#include "ui/backend.h"

bool ShadowFits(const TextRect &box) {
    return box.x2 + 2 <= ScreenCols && box.y2 < ScreenRows;
}

TextRect CoveredArea(const TextRect &box, bool shadow) {
    TextRect c = box;
    if (shadow) {
        c.x2 += 2;
        c.y2 += 1;
    }
    // Clipped because saving and restoring index Video.cells without a check of their own.
    c.x1 = std::max(1, c.x1);
    c.y1 = std::max(1, c.y1);
    c.x2 = std::min(ScreenCols, c.x2);
    c.y2 = std::min(ScreenRows, c.y2);
    return c;
}

void SaveArea(const TextRect &area, std::vector<Cell> &cells) {
    cells.clear();
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x)
            cells.push_back(Video.cells[y - 1][x - 1]);
}

// Expects the area the cells were saved from, as they are stored row by row without coordinates.
// If there are too few, the rest of the area stays as it is.
void RestoreArea(const TextRect &area, const std::vector<Cell> &cells) {
    std::size_t i = 0;
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x)
            if (i < cells.size()) Video.cells[y - 1][x - 1] = cells[i++];
    Touch();
}

void DrawBox(const TextRect &r, const BoxLook &look, bool clearInside, std::uint8_t fill) {
    const bool frame = look.framed && r.x2 - r.x1 >= 2 && r.y2 - r.y1 >= 2;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) {
            // Without a frame every cell counts as inside, the edge included.
            if (!frame || (y != r.y1 && y != r.y2 && x != r.x1 && x != r.x2)) {
                if (clearInside) CellAt(x, y) = Cell{fill, look.insideAttr};
                continue;
            }
            std::uint8_t ch;
            if (y == r.y1 && x == r.x1)
                ch = look.frame[0];
            else if (y == r.y2 && x == r.x1)
                ch = look.frame[1];
            else if (y == r.y1 && x == r.x2)
                ch = look.frame[2];
            else if (y == r.y2 && x == r.x2)
                ch = look.frame[3];
            else if (y == r.y1 || y == r.y2)
                ch = look.frame[4];
            else
                ch = look.frame[5];
            CellAt(x, y) = Cell{ch, look.frameAttr};
        }
    Touch();
}

void DrawBoxTitle(const TextRect &r, const BoxLook &look, const std::string &title) {
    if (!look.framed || r.x2 - r.x1 < 2 || r.y2 - r.y1 < 2 || title.empty()) return;
    const int width = r.x2 - r.x1 + 1;
    // The size is made signed because a long title gives a negative offset: 12 characters on a
    // width of 10 start one column left of the box. The test in the loop then drops two characters
    // at each end, leaving the 8 between the corners.
    const int start = r.x1 + (width - static_cast<int>(title.size())) / 2;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const int x = start + static_cast<int>(i);
        if (x > r.x1 && x < r.x2)
            CellAt(x, r.y1) = Cell{static_cast<std::uint8_t>(title[i]), look.titleAttr};
    }
    Touch();
}

// Does not test whether the shadow fits; that is for the caller to ask ShadowFits first.
void DrawShadow(const TextRect &r, std::uint8_t attr) {
    for (int x = r.x1 + 2; x <= r.x2 + 2; ++x)
        CellAt(x, r.y2 + 1).attr = attr;
    for (int y = r.y1 + 1; y <= r.y2; ++y)
        for (int x = r.x2 + 1; x <= r.x2 + 2; ++x)
            CellAt(x, y).attr = attr;
    Touch();
}

void Explode(const TextRect &r, const BoxLook &look, const ExplodeEffect &effect, bool growing,
             const TextRect &covered, const std::vector<Cell> &under) {
    // Rows count double against columns. A box of 40 x 11 gives max(40, 22) / 6 = 6, hence five
    // steps; a small box gives 1 and no steps at all.
    const int n = std::max(1, std::max(r.x2 - r.x1 + 1, (r.y2 - r.y1 + 1) * 2) / 6);
    const int cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
    for (int k = 1; k < n; ++k) {
        const int s = growing ? k : n - k;
        // For 40 columns, n = 6 and s = 1 the half width is 40 / 6 / 2 = 3; at s = 5 it is 16.
        const int hw = (r.x2 - r.x1 + 1) * s / n / 2, hh = (r.y2 - r.y1 + 1) * s / n / 2;
        const TextRect step{std::max(r.x1, cx - hw), std::max(r.y1, cy - hh),
                            std::min(r.x2, cx + hw), std::min(r.y2, cy + hh)};
        // A growing step covers the one before it. A shrinking one does not, so the larger box
        // must be wiped first. The last small box is left on the screen.
        if (!growing) RestoreArea(covered, under);
        DrawBox(step, look, true, ' ');
        if (effect.stepTitle) DrawBoxTitle(step, look, *effect.stepTitle);
        PresentNow();
        if (effect.sound) Beep();
        DelayMs(effect.stepDelayMs);
    }
}
