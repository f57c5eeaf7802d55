// For output that draws on the terminal by itself (sixel graphics of the
// Page View): the tty, a pause in the presenter's drawing around raw bytes,
// and the device-attributes question.
#pragma once
#include <cstddef>

// The terminal's output descriptor; -1 unless the terminal back-end runs
// and the program's screen is up.
int TerminalFd();
// Flushes the presenter's output and stops it drawing until resumed. False
// when there is no terminal screen to draw on.
bool TerminalSuspendOutput();
// Writes bytes as they are (only while suspended); false when the terminal
// refuses them.
bool TerminalWriteRaw(const void *data, std::size_t n);
// Drawing goes on; the whole screen is drawn again over the raw output.
void TerminalResumeOutput();
// Asks the terminal for its primary device attributes (Esc [ c) and tells
// whether the answer lists attribute 4 (sixel graphics). Waits at most
// timeoutMs; keys typed meanwhile are kept, the answer never becomes keys.
bool TerminalHasSixel(int timeoutMs);
// Asks the terminal what pictures it shows (kitty graphics, sixel) and its
// sizes in pixels, waiting at most timeoutMs for the answer. False when it
// did not come in time; g then holds what an earlier answer told. Inside a
// multiplexer the kitty query is left out.
struct TerminalGraphics;
bool AskTerminalGraphics(int timeoutMs, bool multiplexed, TerminalGraphics &g);
// The terminal's size in pixels and in cells, when it tells them (the
// kernel's size, else the terminal's own answer), each side at most
// MaxPictureSide: a larger claim is passed over for the next.
bool TerminalPixelSize(int &widthPx, int &heightPx, int &cols, int &rows);
// The largest sixel picture the terminal takes, asked once a run (at most
// timeoutMs); false when it tells none (no limit known).
bool AskSixelLimit(int timeoutMs, int &width, int &height);
