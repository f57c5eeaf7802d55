// The program's video memory: an 80 x 25 array of cells (a CP866 character
// byte and a DOS attribute byte), the cursor and the current text window.
// Everything the program draws goes here; a back-end shows it.
#pragma once
#include <cstdint>

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
    bool operator==(const Cell &) const = default;
};
static_assert(sizeof(Cell) == 2);

enum class CursorShape : std::uint8_t { Hidden, Normal, HalfBlock };

struct TextRect {
    int x1, y1, x2, y2; // 1-based, inclusive
};

struct VideoState {
    Cell cells[ScreenRows][ScreenCols]; // [row-1][col-1]
    int cursorX;                        // absolute column, 1..80
    int cursorY;                        // absolute row, 1..25
    CursorShape cursor;
    TextRect window;           // current text window (inner area of the top window)
    std::uint8_t textAttr;     // current text attribute for the console stream
    std::uint32_t generation;  // bumped on every change; presenters compare it
    std::uint8_t surroundAttr; // the cells around the 80 x 25 on a larger device
};
static_assert(sizeof(VideoState::cells) == 4000);

extern VideoState Video;

// Absolute cell access, 1-based; out-of-range positions yield a scratch cell.
Cell &CellAt(int col, int row);
inline void Touch() {
    ++Video.generation;
}

// Puts the screen into the state the program finds at start-up: blank,
// light grey on black, cursor at the top-left, the whole screen as window.
void ResetVideo();
