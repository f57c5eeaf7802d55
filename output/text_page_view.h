// The Page View in the terminal's own cells, where no picture can be shown:
// the page as paper (light cells), every slot a row and every character a
// cell, its running head or foot in its slot, on the blue of the graphics
// view, with the view's status line at the bottom. The whole page shows when
// the terminal has room for it; otherwise the arrows move over it.
#pragma once
#include <cstdint>
#include <string>

// Runs the view from page p (a sequence number) until Esc, or until a page
// cannot be read, which it has then reported on the text screen.
void RunTextPageView(int p = 1);

// Where the view stands: the page, and how far the page is moved up (top
// rows) and to the left (left columns) when it does not fit.
struct TextViewState {
    int page;
    int top;
    int left;
};

// The layout on a cols x rows device of a page whose widest line is width
// cells and that has rows slots: the page on its paper (a blank cell around
// it) and a column of desk on either side, rows - 1 rows above the status
// line. The whole page fits when maxTop and maxLeft are 0; it is centred then.
struct TextViewLayout {
    int deviceCols, deviceRows;
    int contentCols, contentRows; // desk columns and paper rows of the whole page
    int maxTop, maxLeft;          // how far the page can be moved
    int offsetCol, offsetRow;     // where the content starts when it fits (0-based)
};
TextViewLayout LayOutTextView(int deviceCols, int deviceRows, int pageWidth, int pageSlots);

enum class TextViewStep : std::uint8_t { Stay, Refetch, Leave };

// One keystroke: PgUp, PgDn, Home and End turn the page (read again, shown
// from its top); the arrows move over a page that does not fit, Ctrl-Home
// and Ctrl-End go to its top and its end; Esc leaves.
TextViewStep ApplyTextViewKey(TextViewState &s, std::uint16_t key, int pageCount,
                              const TextViewLayout &layout);
