// One line of a text turned into body lines, as its characters stream in:
// tabs expanded to stops every 8 columns of the whole line, the first form
// feed of a body line taken out (the page ends after that body line), and a
// line longer than a body line wrapped at a blank or cut, as the rule says.
// A line is never held whole: at most one body line is kept.
#pragma once
#include <cstddef>
#include <cstdint>

#include "document/long_lines.h"

constexpr std::size_t BodyLineChars = 100; // characters of a body line
constexpr std::size_t CutReadChars = 255;  // characters of a line read under the cut rule

// Takes one body line; false stops the line (the store is full or failed).
using BodyLineSink = bool (*)(void *ctx, const char *text, std::size_t len, bool formFeed);

struct LineWrap {
    LongLineRule rule;
    std::size_t width; // characters of a body line under the wrap rule (1 to 100)
    BodyLineSink sink;
    void *ctx;
    char piece[BodyLineChars];
    std::size_t len;         // characters in piece
    std::size_t breakAt;     // a blank at piece[breakAt] follows a non-blank; 0: none
    long formFeedAt;         // where the body line's form feed was taken out; -1: none
    bool skipping;           // after a wrap: blanks before the next body line go
    bool nonBlank;           // piece holds a non-blank character
    bool over;               // cut: the line had characters past the 100th
    bool stopped;            // the sink said stop
    unsigned long column;    // of the whole line, for the tab stops
    unsigned long read;      // characters of the line taken (cut: at most 255)
    unsigned pieces;         // body lines given of this line
    unsigned long longLines; // lines wrapped (or cut) since LineWrapInit
};

// width: where the wrap rule breaks a line, so that a body line and the left
// margin before it fit the line width; the cut rule always cuts at 100.
void LineWrapInit(LineWrap &w, LongLineRule rule, BodyLineSink sink, void *ctx,
                  std::size_t width = BodyLineChars);
// The next n characters of the current line (CP866, without its end).
// False when the sink stopped the line.
bool LineWrapFeed(LineWrap &w, const std::uint8_t *text, std::size_t n);
// The line ended: its last body line goes to the sink, and the next
// LineWrapFeed starts a new line. False when the sink stopped.
bool LineWrapEnd(LineWrap &w);
