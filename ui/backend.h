// The seam between the program and the device it runs on: a record of
// procedures, filled by the terminal back-end or the headless one.
#pragma once
#include <cstdint>

#include "ui/screen.h"

struct CanvasCell;

struct Backend {
    // Show Video on the device now.
    void (*present)();
    // Next keystroke within timeoutMs (0: only what is waiting; -1: wait).
    // Gives false when there was none.
    bool (*pollKey)(std::uint16_t &code, int timeoutMs);
    void (*delayMs)(int ms);
    void (*beep)();
    // Milliseconds from any fixed start; used to pace presenting during long work.
    std::uint64_t (*nowMs)();
    // Leave the program's screen: the screen as it was before start-up comes
    // back (the terminal's normal screen). Keys can still be read; console
    // output from then on goes to the process's standard output as UTF-8
    // (the headless back-end captures it instead).
    void (*endScreen)();
    // The device's size in cells now; it may change at any time.
    void (*cellSize)(int &cols, int &rows);
    // Shows cols x rows cells from the top-left corner over the whole device
    // instead of Video (the cell canvas); nullptr gives the device back to
    // Video, drawn again in full.
    void (*presentCells)(const CanvasCell *cells, int cols, int rows);
};

extern const Backend *ActiveBackend;
void UseBackend(const Backend *b);

// Presents Video when it changed and ~20 ms have passed since the last time;
// long work calls this so the screen follows without a cost per cell.
void PresentIfDue();
// Presents Video at once when it changed (before waiting for a key).
void PresentNow();
void Beep();
void DelayMs(int ms);
void EndScreen();
bool ScreenEnded();
