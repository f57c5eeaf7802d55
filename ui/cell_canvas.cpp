/*
 * Keeps a grid of cells the size of the device and hands it whole to the back-end. OpenCanvas
 * sizes and blanks the grid; until then, and after CloseCanvas, writes change nothing. The text
 * writers turn characters into cells and store them through Place, which keeps the two halves of
 * wide characters consistent. Nothing written reaches the device until PresentCanvas is called.
 */
#include "ui/cell_canvas.h"

#include <cstring>

#include "base/cp866.h"
#include "base/text_cells.h"
#include "base/utf8.h"
#include "ui/backend.h"
#include "ui/screen.h"

CellCanvas Canvas;

namespace {
bool open = false;

CanvasCell Blank(std::uint8_t attr) {
    return AsciiCell(' ', attr);
}

// Checks no bounds, so callers test the position first. Rows are stored one after another: with 80
// columns, column 3 of row 2 is index 82.
CanvasCell &CellRef(int col, int row) {
    return Canvas.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(Canvas.cols) +
                        static_cast<std::size_t>(col - 1)];
}

bool Inside(int col, int row) {
    return open && col >= 1 && col <= Canvas.cols && row >= 1 && row <= Canvas.rows;
}

// Puts a character into a cell, so that no half of a wide character is left
// behind where it stood: the other half becomes a blank.
void Place(int col, int row, const CanvasCell &c) {
    if (!Inside(col, row)) return;
    CanvasCell &at = CellRef(col, row);
    // A right half over a right half is exempt: rewriting a wide character at columns 4 and 5
    // stores the left half first, and without the exemption storing the right one would blank it
    // again.
    if (at.part == CellPart::WideRight && c.part != CellPart::WideRight && col > 1)
        CellRef(col - 1, row) = Blank(CellRef(col - 1, row).attr);
    if (at.part == CellPart::WideLeft && c.part != CellPart::WideLeft && col < Canvas.cols)
        CellRef(col + 1, row) = Blank(CellRef(col + 1, row).attr);
    at = c;
}

// A code the terminal would take as a command rather than a character.
bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}
} // namespace

CanvasCell AsciiCell(char ch, std::uint8_t attr) {
    CanvasCell c{};
    c.text[0] = ch;
    c.len = 1;
    c.attr = attr;
    c.part = CellPart::Narrow;
    return c;
}

void DeviceCellSize(int &cols, int &rows) {
    cols = ScreenCols;
    rows = ScreenRows;
    if (ActiveBackend && ActiveBackend->cellSize) ActiveBackend->cellSize(cols, rows);
    // Keeps the cell count computed in OpenCanvas positive whatever the back-end reports.
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
}

void OpenCanvas(std::uint8_t attr) {
    DeviceCellSize(Canvas.cols, Canvas.rows);
    Canvas.cells.assign(
        static_cast<std::size_t>(Canvas.cols) * static_cast<std::size_t>(Canvas.rows), Blank(attr));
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

// The reference points into the grid, so it must not be kept across OpenCanvas or CloseCanvas.
const CanvasCell &CanvasAt(int col, int row) {
    static const CanvasCell outside = Blank(0x07);
    return Inside(col, row) ? CellRef(col, row) : outside;
}

void CanvasSetAttr(int col, int row, std::uint8_t attr) {
    if (!Inside(col, row)) return;
    CanvasCell &c = CellRef(col, row);
    c.attr = attr;
    if (c.part == CellPart::WideLeft && col < Canvas.cols) CellRef(col + 1, row).attr = attr;
    if (c.part == CellPart::WideRight && col > 1) CellRef(col - 1, row).attr = attr;
}

void CanvasWrite(int col, int row, const std::string &cp866, std::uint8_t attr) {
    // A closed canvas has no rows, so this stops writes to it too. Columns left of 1 are passed
    // over one by one, and the text shows from column 1 on.
    if (row < 1 || row > Canvas.rows) return;
    std::string utf8;
    for (unsigned char ch : cp866) {
        if (col > Canvas.cols) return;
        const char32_t cp = Cp866ToUnicode(ch);
        CanvasCell c = Blank(attr);
        if (!IsControl(cp)) {
            utf8.clear();
            AppendUtf8(utf8, cp);
            std::memcpy(c.text, utf8.data(), utf8.size());
            c.len = static_cast<std::uint8_t>(utf8.size());
        }
        Place(col, row, c);
        ++col;
    }
}

int CanvasWriteUtf8(int col, int row, std::string_view utf8, std::uint8_t attr,
                    std::size_t underlined, std::uint8_t underlinedAttr) {
    const std::string s(utf8);
    std::size_t pos = 0, cells = 0;
    int last = 0; // the column of the character a mark joins; 0: none yet
    std::string one;
    while (pos < s.size()) {
        char32_t cp = '?';
        if (!Utf8Next(s, pos, cp) || IsControl(cp)) cp = '?';
        const int width = CharCells(cp);
        one.clear();
        AppendUtf8(one, cp);
        if (width == 0) {
            // A mark goes with the character before it, while it has room.
            if (last >= 1 && Inside(last, row)) {
                CanvasCell &base = CellRef(last, row);
                // A mark is added whole or dropped, never split: a base of 3 bytes takes five
                // 2-byte marks to reach 13, and a sixth is left out.
                if (base.len + one.size() <= CanvasCell::Capacity) {
                    std::memcpy(base.text + base.len, one.data(), one.size());
                    base.len = static_cast<std::uint8_t>(base.len + one.size());
                }
            }
            continue;
        }
        // The limit counts cells, not characters: with 3 underlined and two wide characters, the
        // second has its left half underlined and its right half not.
        const std::uint8_t a = cells < underlined ? underlinedAttr : attr;
        CanvasCell c = Blank(a);
        std::memcpy(c.text, one.data(), one.size());
        c.len = static_cast<std::uint8_t>(one.size());
        // Both halves must be on the canvas. With 80 columns, one at 79 fits; one at 80 leaves a
        // blank there, and Place ignores column 81.
        if (width == 2 && col >= 1 && col + 1 <= Canvas.cols) {
            c.part = CellPart::WideLeft;
            Place(col, row, c);
            CanvasCell right = Blank(cells + 1 < underlined ? underlinedAttr : attr);
            right.len = 0;
            right.part = CellPart::WideRight;
            Place(col + 1, row, right);
        } else {
            // Half a wide character would shift what follows: a blank
            // in the half that is on the canvas.
            if (width == 2) {
                Place(col, row, Blank(a));
                Place(col + 1, row, Blank(a));
            } else {
                Place(col, row, c);
            }
        }
        // For a wide character this is its left half, the one that holds the text a mark must
        // join.
        last = col;
        col += width;
        cells += static_cast<std::size_t>(width);
    }
    // Not cut at the edge: five cells written from column 78 give 83 even when the canvas has 80
    // columns.
    return col;
}

void PresentCanvas() {
    if (!open || !ActiveBackend || !ActiveBackend->presentCells || ScreenEnded()) return;
    ActiveBackend->presentCells(Canvas.cells.data(), Canvas.cols, Canvas.rows);
}
