// A window of the headless screen as text, so that a test states the whole
// window as one multi-line literal instead of cell by cell. Columns and rows
// count from 1, as on the screen, both corners included.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "ui/screen.h"

struct ScreenRect {
    int left, top, right, bottom;
};

// The characters, one line a row, each CP866 cell as its UTF-8 glyph (the
// control codes too: 0x10 is "►", 0x07 "•"). The text starts with a line
// break, as a raw-string literal written from the next line does, and each
// row ends with one; blanks at a row's end are left out, so that the
// literal holds none a reader cannot see.
std::string WindowText(const VideoState &v, ScreenRect r);
// The colours in the same shape, each cell's attribute as the letter the
// legend gives it, '?' for one the legend lacks.
std::string WindowAttrs(const VideoState &v, ScreenRect r,
                        const std::map<std::uint8_t, char> &legend);
