/*
 * Writes text at the cursor inside Video.window, or passes it whole to ConsoleSink when one is
 * set. Control characters move the cursor or beep, and others fill a cell. NewLine scrolls only
 * the window, and only when the cursor is on its last row.
 */
#include "ui/console.h"

#include "ui/backend.h"
#include "ui/screen.h"

void (*ConsoleSink)(const std::string &cp866) = nullptr;

namespace {
void ScrollWindowUp() {
    const TextRect &w = Video.window;
    // Goes from the top down, so each row is copied before it is overwritten; index y is the row
    // below, as the array counts from 0.
    for (int y = w.y1; y < w.y2; ++y)
        for (int x = w.x1; x <= w.x2; ++x)
            Video.cells[y - 1][x - 1] = Video.cells[y][x - 1];
    for (int x = w.x1; x <= w.x2; ++x)
        Video.cells[w.y2 - 1][x - 1] = Cell{' ', Video.textAttr};
}

void NewLine() {
    Video.cursorX = Video.window.x1;
    if (Video.cursorY >= Video.window.y2)
        ScrollWindowUp();
    else
        ++Video.cursorY;
}
} // namespace

void ConsoleWrite(const std::string &text) {
    if (ConsoleSink) {
        ConsoleSink(text);
        return;
    }
    for (char c : text) {
        auto b = static_cast<std::uint8_t>(c);
        switch (b) {
        case '\n':
            NewLine();
            break;
        case '\r':
            Video.cursorX = Video.window.x1;
            break;
        case 0x07:
            Beep();
            break;
        case 0x08:
            if (Video.cursorX > Video.window.x1) --Video.cursorX;
            break;
        default:
            // Wrapping waits for the next character, so text that exactly fills a row and then
            // ends in a newline moves down one row, not two.
            if (Video.cursorX > Video.window.x2) NewLine();
            CellAt(Video.cursorX, Video.cursorY) = Cell{b, Video.textAttr};
            ++Video.cursorX;
        }
    }
    Touch();
}

void ConsoleWriteLn(const std::string &text) {
    ConsoleWrite(text + "\n");
}
