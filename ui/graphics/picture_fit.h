// The size a picture of the 640 x 350 screen takes on a display: the 4:3
// shape of the monitor it was made for, as large as the room allows.
#pragma once
#include <cstdint>
#include <vector>

struct PictureSize {
    int width, height;
};

// The largest 4:3 size within room (at least 4 x 3).
PictureSize FitPicture(int roomWidth, int roomHeight);

// The room a terminal of cols x rows cells, widthPx x heightPx pixels, gives
// a picture drawn from its top-left cell: whole cells only (the pixels a
// terminal reports may include its border) and one text row short, so that
// the cursor below the picture stays on the screen and nothing scrolls.
PictureSize TerminalPictureRoom(int widthPx, int heightPx, int cols, int rows);

// The surface scaled to size by nearest pixel: colour numbers, row by row.
void ScaleSurface(PictureSize size, std::vector<std::uint8_t> &out);
