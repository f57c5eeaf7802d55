// The drawing both windows and menu levels are made of: the save-under, the
// frame with its title, the shadow and the explode effect.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/screen.h"

// How a box looks: its frame characters (top-left, bottom-left, top-right,
// bottom-right, horizontal, vertical) and the colours of its parts.
struct BoxLook {
    bool framed;
    const std::uint8_t *frame; // six characters
    std::uint8_t frameAttr, insideAttr, titleAttr;
};

// A shadow is drawn only where it fits: two columns right of the box and a
// row below it, on the screen.
bool ShadowFits(const TextRect &box);
// What a box covers: itself and, with a shadow, the shadow's cells.
TextRect CoveredArea(const TextRect &box, bool shadow);

void SaveArea(const TextRect &area, std::vector<Cell> &cells);
void RestoreArea(const TextRect &area, const std::vector<Cell> &cells);

// The frame along the edge (a box under 3 x 3 has none) and, when asked, the
// inside filled with fill in the inside colour.
void DrawBox(const TextRect &box, const BoxLook &look, bool clearInside, std::uint8_t fill);
// The title centred on the top edge, between the corners.
void DrawBoxTitle(const TextRect &box, const BoxLook &look, const std::string &title);
// The row below (x1 + 2 to x2 + 2) and two columns right (y1 + 1 to y2) take
// the shadow colour; their characters stay.
void DrawShadow(const TextRect &box, std::uint8_t attr);

struct ExplodeEffect {
    int stepDelayMs;
    bool sound;
    const std::string *stepTitle; // the title drawn on every step, or none
};
// The box grows from its centre to its full size, or shrinks back to it over
// what was saved under it, pausing the step delay per step; the full-size
// box itself is not drawn.
void Explode(const TextRect &box, const BoxLook &look, const ExplodeEffect &effect, bool growing,
             const TextRect &covered, const std::vector<Cell> &under);
