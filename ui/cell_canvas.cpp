/*
 * Keeps a second screen of cells, sized to the device, that is shown in place of Video while open.
 * Opening takes the size and blanks the cells, writes go through CanvasAt, and nothing is seen
 * until PresentCanvas hands the whole array to the back-end. Closing gives the device back and
 * marks Video as changed.
 */
#include "ui/cell_canvas.h"

#include "ui/backend.h"

CellCanvas Canvas;

namespace {
bool open = false;
Cell scratch;
} // namespace

void DeviceCellSize(int &cols, int &rows) {
    cols = ScreenCols;
    rows = ScreenRows;
    if (ActiveBackend && ActiveBackend->cellSize) ActiveBackend->cellSize(cols, rows);
    // At least one cell each way, so an open canvas is never empty.
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
}

void OpenCanvas(std::uint8_t attr) {
    DeviceCellSize(Canvas.cols, Canvas.rows);
    // Sizing again discards the contents and may move the cells, so references from CanvasAt do
    // not outlive this call.
    Canvas.cells.assign(static_cast<std::size_t>(Canvas.cols) *
                            static_cast<std::size_t>(Canvas.rows),
                        Cell{' ', attr});
    open = true;
}

void CloseCanvas() {
    if (!open) return;
    open = false;
    Canvas.cells.clear();
    Canvas.cols = Canvas.rows = 0;
    if (ActiveBackend && ActiveBackend->presentCells) ActiveBackend->presentCells(nullptr, 0, 0);
    // Video is to be shown again in full at the next wait.
    Touch();
}

bool CanvasIsOpen() {
    return open;
}

Cell &CanvasAt(int col, int row) {
    if (!open || col < 1 || col > Canvas.cols || row < 1 || row > Canvas.rows) {
        // Blanked on every call, so a write outside the canvas is lost and never read back later.
        scratch = Cell{' ', 0x07};
        return scratch;
    }
    return Canvas.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(Canvas.cols) +
                        static_cast<std::size_t>(col - 1)];
}

void CanvasWrite(int col, int row, const std::string &cp866, std::uint8_t attr) {
    if (row < 1 || row > Canvas.rows) return;
    for (unsigned char ch : cp866) {
        if (col > Canvas.cols) return;
        // A start left of the canvas drops the leading characters: from column -1, "abcd" shows c
        // in column 1. A closed canvas has no rows, so nothing gets this far.
        if (col >= 1) CanvasAt(col, row) = Cell{ch, attr};
        ++col;
    }
}

void PresentCanvas() {
    if (!open || !ActiveBackend || !ActiveBackend->presentCells || ScreenEnded()) return;
    ActiveBackend->presentCells(Canvas.cells.data(), Canvas.cols, Canvas.rows);
}
