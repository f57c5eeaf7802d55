// Direct screen writes, the current text window and the cursor.
#pragma once
#include <cstdint>
#include <string>

#include "ui/screen.h"

// Absolute position; the row comes before the column, as in the toolkit.
void WriteAt(const std::string &text, int row, int col, std::uint8_t attr);
// Relative to the current text window (1,1 = its top-left cell); column 0 is
// the window's left frame, row 0 its top frame.
void WriteInWindow(const std::string &text, int row, int col, std::uint8_t attr);
// Window-relative; bytes 0x01..0x03 switch to the 2nd..4th attribute and the
// same byte switches back to the first. They take no cell.
void WriteColoured(const std::string &text, int row, int col, const std::uint8_t attrs[4]);
// Clears the current window in the current text attribute; cursor to its top-left.
void ClearWindow();
// Window-relative cursor position.
void MoveCursor(int col, int row);
int CursorColumn(); // window-relative
int CursorRow();    // window-relative

void HideCursor();
void NormalCursor();
void HalfBlockCursor();

void SetTextAttr(std::uint8_t attr);
std::uint8_t TextAttr();

// Saves or restores a rectangle, two bytes a cell (character, attribute).
// With allocate the buffer is made new; with release it is freed after the restore.
bool SaveScreen(int x1, int y1, int x2, int y2, bool allocate, std::uint8_t *&buffer);
void RestoreScreen(int x1, int y1, int x2, int y2, bool release, std::uint8_t *&buffer);
