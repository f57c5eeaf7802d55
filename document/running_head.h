// The running head or foot of every fetched page, and the printed form of
// every slot of a page buffer: body lines shifted by the left margin, every
// line padded to the line width.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Lines per page as the page images can hold them (1 to 53).
int PageLines();
// Slot 1 with the head at the top, else slot L + 4.
int HeadSlot();

// The head text with the number in the placeholder's place (or in front of
// it), aligned in LineWidth columns; at most 117 characters.
std::string ComposeHead(std::uint16_t number);
// Writes the head line of page (1 to 900) into HeadSlot of that side, or
// leaves it empty; HeadUnderlined of the side says whether it is underlined.
// The head is the same in both forms of the page: a control code of the
// head's text (from a settings file) is '?' in the CP866 slot, its DOS
// picture in the Unicode one.
void PutHeadLine(std::uint16_t page, int side);
// The text of slot (1 to 57) of that side as it is printed on the page.
std::string OutputLine(int slot, int side);
// The same in Unicode (UnicodeSlot): UTF-8, the margin and the padding
// counted in cells, so that a line of the right page starts in the same
// column as in OutputLine; at most 255 cells. With trimEnd, without the
// blanks at its end.
std::string UnicodeOutputLine(int slot, int side);
void AppendUnicodeOutputLine(std::string &out, int slot, int side, bool trimEnd);

// What the printer puts around a slot's text (its underline codes): they
// count as characters of the line, which is cut to 106 with them.
struct LineMarks {
    std::string_view before, after;
};
// The text of the slot appended to out, so that a caller printing many
// lines keeps one buffer; with trimEnd, without the blanks and control
// bytes at its end (the right half of a printed line).
void AppendOutputLine(std::string &out, int slot, int side, bool trimEnd,
                      const LineMarks &marks = {});
