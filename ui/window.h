// Framed overlapping windows, built once and then shown and hidden on a stack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/screen.h"

struct WindowRec {
    int x1, y1, x2, y2;
    bool framed;
    bool clear;
    bool keepContents;
    std::uint8_t windowAttr, frameAttr, titleAttr;
    std::string title;
    std::uint8_t
        frameChars[6]; // top-left, bottom-left, top-right, bottom-right, horizontal, vertical
    bool shadow;
    bool explode;
    int explodeDelayMs;
    bool explodeSound;
    bool shown;
    // State saved by ShowWindow and given back by HideTopWindow.
    std::vector<Cell> under; // cells under the window and its shadow
    int savedCursorX, savedCursorY;
    CursorShape savedCursor;
    TextRect savedWindow;
    std::uint8_t savedAttr;
};

using Window = WindowRec *;

// Options taken by CreateWindow.
void SetFrameChars(const std::string &sixChars);
void SetShadow(bool on);
void SetExplode(bool on, int stepDelayMs, bool sound);
void SetShadowAttr(std::uint8_t attr);
// One-shot fill character for the next ShowWindow that clears (then back to blank).
void SetFillChar(std::uint8_t ch);

bool CreateWindow(Window &w, int x1, int y1, int x2, int y2, bool frame, bool clear,
                  bool keepContents, std::uint8_t windowAttr, std::uint8_t frameAttr,
                  std::uint8_t titleAttr, const std::string &title);
bool ShowWindow(Window w);
Window HideTopWindow();
bool WindowIsShown(Window w);

// For tests and the exit paths: how many windows are on the stack, and the top one.
int ShownWindowCount();
Window TopWindow();
