/*
 * Changes the cells, cursor and text attribute held in Video, and calls Touch after changes that
 * can be seen. Positions count from 1; window-relative ones become absolute by adding the window's
 * corner and taking off 1. Text is clipped to the screen by PutCell, not to the window. SaveScreen
 * and RestoreScreen copy rectangles to and from a plain byte buffer that passes between them and
 * the caller.
 */
#include "ui/text_output.h"

#include <cstdlib>
#include <new>

namespace {
void PutCell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    // Callers rely on this check and do none of their own: text written at column 0 loses its
    // first character and goes on in column 1.
    if (col < 1 || col > ScreenCols || row < 1 || row > ScreenRows) return;
    Video.cells[row - 1][col - 1] = Cell{ch, attr};
}
} // namespace

void WriteAt(const std::string &text, int row, int col, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        PutCell(col + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attr);
    Touch();
}

void WriteInWindow(const std::string &text, int row, int col, std::uint8_t attr) {
    // In a window with x1 = 10, col 1 is screen column 10 and col 0 is column 9, where the frame
    // stands.
    WriteAt(text, Video.window.y1 + row - 1, Video.window.x1 + col - 1, attr);
}

void WriteColoured(const std::string &text, int row, int col, const std::uint8_t attrs[4]) {
    int x = Video.window.x1 + col - 1;
    int y = Video.window.y1 + row - 1;
    int current = 0;
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        if (b >= 1 && b <= 3) {
            // With "a", byte 2, "b", byte 2, "c", b is drawn in attrs[2] and the others in
            // attrs[0]. A different marker switches over directly, without going back to attrs[0]
            // first.
            current = (current == b) ? 0 : b;
            continue;
        }
        PutCell(x++, y, b, attrs[current]);
    }
    Touch();
}

void ClearWindow() {
    const TextRect &w = Video.window;
    for (int y = w.y1; y <= w.y2; ++y)
        for (int x = w.x1; x <= w.x2; ++x)
            PutCell(x, y, ' ', Video.textAttr);
    Video.cursorX = w.x1;
    Video.cursorY = w.y1;
    Touch();
}

void MoveCursor(int col, int row) {
    // Kept as an absolute position: if the window changes later, the cursor stays where it is on
    // the screen, but CursorColumn and CursorRow give other numbers.
    Video.cursorX = Video.window.x1 + col - 1;
    Video.cursorY = Video.window.y1 + row - 1;
    Touch();
}

int CursorColumn() {
    return Video.cursorX - Video.window.x1 + 1;
}
int CursorRow() {
    return Video.cursorY - Video.window.y1 + 1;
}

void HideCursor() {
    Video.cursor = CursorShape::Hidden;
    Touch();
}
void NormalCursor() {
    Video.cursor = CursorShape::Normal;
    Touch();
}
void HalfBlockCursor() {
    Video.cursor = CursorShape::HalfBlock;
    Touch();
}

void SetTextAttr(std::uint8_t attr) {
    Video.textAttr = attr;
}
std::uint8_t TextAttr() {
    return Video.textAttr;
}

bool SaveScreen(int x1, int y1, int x2, int y2, bool allocate, std::uint8_t *&buffer) {
    // Refused before anything is allocated, so buffer keeps its old value.
    if (x1 < 1 || y1 < 1 || x2 > ScreenCols || y2 > ScreenRows || x1 > x2 || y1 > y2) return false;
    // A rectangle of 10 by 3 cells needs 60 bytes; a buffer brought by the caller must hold at
    // least that many.
    std::size_t size = static_cast<std::size_t>((x2 - x1 + 1) * (y2 - y1 + 1) * 2);
    if (allocate) {
        buffer = static_cast<std::uint8_t *>(std::malloc(size));
        if (!buffer) return false;
    }
    if (!buffer) return false;
    std::uint8_t *p = buffer;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const Cell &c = Video.cells[y - 1][x - 1];
            *p++ = c.ch;
            *p++ = c.attr;
        }
    return true;
}

void RestoreScreen(int x1, int y1, int x2, int y2, bool release, std::uint8_t *&buffer) {
    if (!buffer) return;
    // The buffer carries no size, so the rectangle must have the width and height it was saved
    // with.
    if (x1 >= 1 && y1 >= 1 && x2 <= ScreenCols && y2 <= ScreenRows && x1 <= x2 && y1 <= y2) {
        const std::uint8_t *p = buffer;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                Video.cells[y - 1][x - 1] = Cell{p[0], p[1]};
                p += 2;
            }
        Touch();
    }
    // Also done when the rectangle was refused, so the buffer does not leak. It must come from
    // malloc, as SaveScreen's does; once it is null, a second restore does nothing.
    if (release) {
        std::free(buffer);
        buffer = nullptr;
    }
}
