/*
 * Holds the one video state and hands out references into it; CellAt does not bump the generation,
 * so code that writes through its reference has to call Touch.
 */
#include "ui/screen.h"

VideoState Video;

namespace {
Cell scratch;
}

Cell &CellAt(int col, int row) {
    if (col < 1 || col > ScreenCols || row < 1 || row > ScreenRows) {
        // Blanked on each stray access, so an earlier out-of-range write is not read back.
        scratch = Cell{' ', 0x07};
        return scratch;
    }
    return Video.cells[row - 1][col - 1];
}

void ResetVideo() {
    for (auto &row : Video.cells)
        for (auto &c : row)
            c = Cell{' ', 0x07};
    Video.cursorX = 1;
    Video.cursorY = 1;
    Video.cursor = CursorShape::Normal;
    Video.window = TextRect{1, 1, ScreenCols, ScreenRows};
    Video.textAttr = 0x07;
    Video.surroundAttr = 0x07;
    Touch();
}
