// Where the 640 x 350 screen goes in a picture of another size: its layout
// kept, as large as the picture allows, centred.
#pragma once
#include "ui/graphics/surface_raster.h"

struct PictureSize {
    int width, height;
};

// The mapping of the screen into a width x height picture: one scale across
// and down (the largest that fits), the screen centred. At 640 x 350 every
// screen pixel is a picture pixel.
SurfaceMapping FitScreen(int width, int height);
// The picture's pixels the screen covers under that mapping.
RasterRect ScreenInPicture(int width, int height);

// The room a terminal of cols x rows cells, widthPx x heightPx pixels, gives
// a picture drawn from its top-left cell: whole cells only (the pixels a
// terminal reports may include its border) and one text row short, so that
// the cursor below the picture stays on the screen and nothing scrolls.
PictureSize TerminalPictureRoom(int widthPx, int heightPx, int cols, int rows);
