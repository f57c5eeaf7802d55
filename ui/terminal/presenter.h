// Copies Video to the terminal through ncursesw: the 80 x 25 cells at the
// top-left, only what changed since the last time, then the cursor.
#pragma once
#include <string>

// Takes over the terminal (alternate screen, colours). False with the reason
// (in the program's words, UTF-8) when the terminal cannot be used.
bool PresenterStart(std::string &failure);
bool PresenterActive();
// Brings the terminal up to date with Video; with force every cell is drawn
// again (after a resize or raw output over the screen).
void PresenterDraw(bool force);
// Takes the terminal's new size after a window-size change and repaints.
void PresenterResize();
// The terminal is smaller than 80 x 25; the request to enlarge it is shown.
bool PresenterTooSmall();
// Leaves the program's screen: the shell's screen comes back.
void PresenterEnd();
// Holds drawing while the graphics writes its own bytes to the terminal.
void PresenterSuspend();
void PresenterResume();
