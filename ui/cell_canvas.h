// A screen of cells as large as the whole device, for a view that uses every
// cell of it (the text Page View) rather than the 80 x 25 video memory.
// While it is open the back-end shows it instead of Video, which stays as it
// was and comes back when the canvas closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/screen.h"

struct CellCanvas {
    int cols = 0, rows = 0;
    std::vector<Cell> cells; // [row - 1][col - 1]
};

extern CellCanvas Canvas;

// The device's size in cells now (80 x 25 without a back-end).
void DeviceCellSize(int &cols, int &rows);
// Opens the canvas, or sizes it again, at the device's size now; every cell
// is then a blank in attr.
void OpenCanvas(std::uint8_t attr);
void CloseCanvas();
bool CanvasIsOpen();
// 1-based; out-of-range positions yield a scratch cell.
Cell &CanvasAt(int col, int row);
// Writes CP866 text from (col, row) to the right, cut at the canvas's edge.
void CanvasWrite(int col, int row, const std::string &cp866, std::uint8_t attr);
// Shows the canvas on the device now.
void PresentCanvas();
