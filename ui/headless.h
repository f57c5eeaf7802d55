// The headless back-end: the same toolkit over the in-memory screen and a
// scripted key queue, with no delays. Tests press keys and read cells.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/cell_canvas.h"

struct HeadlessKeysExhausted : std::runtime_error {
    HeadlessKeysExhausted() : std::runtime_error("headless key script exhausted") {}
};

void UseHeadlessBackend();
void HeadlessPushKey(std::uint16_t code);
void HeadlessPushKeys(std::initializer_list<std::uint16_t> codes);
// Types a CP866 text as character keys.
void HeadlessType(const std::string &cp866);
std::size_t HeadlessPendingKeys();
void HeadlessClearKeys();
int HeadlessBeepCount();
// Called when a read finds the script empty; by default it throws
// HeadlessKeysExhausted so that a test never hangs.
void HeadlessOnEmpty(void (*hook)());

// What the console stream wrote after EndScreen (CP866).
std::string HeadlessConsoleOutput();

// Screen snapshots for assertions: row text as UTF-8, and cell access.
std::string ScreenRowUtf8(int row, int fromCol = 1, int toCol = 80);
std::string ScreenTextCp866(int row, int fromCol, int toCol);
std::uint8_t AttrAt(int col, int row);
std::uint8_t CharAt(int col, int row);

// The device's size in cells (80 x 25 unless set; set again by
// UseHeadlessBackend), and the cells a view over the whole device (the cell
// canvas) last showed, read by (column, row) from 1.
void HeadlessSetCellSize(int cols, int rows);
bool HeadlessCellsShown(); // false while Video is shown
int HeadlessShownCols();
int HeadlessShownRows();
std::uint8_t ShownCharAt(int col, int row);
std::uint8_t ShownAttrAt(int col, int row);
// The row's characters as UTF-8 (a wide character once, for its two cells).
std::string ShownRowUtf8(int row, int fromCol, int toCol);
// A shown cell's character with its marks (empty for a wide one's right half).
std::string ShownTextAt(int col, int row);
CellPart ShownPartAt(int col, int row);
