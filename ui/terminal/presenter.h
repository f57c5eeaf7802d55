// Copies Video to the terminal by the terminal's own description (terminfo):
// the 80 x 25 cells centred, the rest of a larger terminal in the colour
// around them, only what changed since the last time, then the cursor. A cell
// canvas as large as the terminal is shown instead of Video while one is up.
#pragma once
#include <string>

#include "ui/screen.h"

struct CanvasCell;

// Takes over the terminal (alternate screen, colours). False with the reason
// (in the program's words, UTF-8) when the terminal cannot be used.
bool PresenterStart(std::string &failure);
// Settles how colours are shown: where the terminal says it can change its
// palette, whether it really does (asked once, the answer kept from the
// keys). Called once keys can be taken, before the first drawing.
void PresenterSettleColours();
bool PresenterActive();
// Brings the terminal up to date with Video (or the canvas); with force every
// cell is drawn again (after a resize or raw output over the screen).
void PresenterDraw(bool force);
// Takes the terminal's new size after a window-size change and repaints.
void PresenterResize();
// The terminal is smaller than 80 x 25 and Video is shown; the request to
// enlarge it is up (not under a canvas or a picture of the graphics view).
bool PresenterTooSmall();
// The terminal's size in cells.
void PresenterCellSize(int &cols, int &rows);
// Shows cols x rows cells from the top-left corner instead of Video; nullptr
// shows Video again.
void PresenterShowCells(const CanvasCell *cells, int cols, int rows);
// Leaves the program's screen: the shell's screen comes back.
void PresenterEnd();
// Holds drawing while the graphics writes its own bytes to the terminal.
void PresenterSuspend();
void PresenterResume();
