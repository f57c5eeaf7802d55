// The running head or foot of every fetched page, and the printed form of
// every slot of a page buffer: body lines shifted by the left margin, every
// line padded to the line width.
#pragma once
#include <cstdint>
#include <string>

// ESC - 1 and ESC - 0 of the printer; they travel inside the head line.
inline const std::string UnderlineOn("\x1B\x2D\x01", 3);
inline const std::string UnderlineOff("\x1B\x2D\x00", 3);

// Lines per page as the page images can hold them (1 to 53).
int PageLines();
// Slot 1 with the head at the top, else slot L + 4.
int HeadSlot();

// The head text with the number in the placeholder's place (or in front of
// it), aligned in LineWidth columns; at most 117 characters.
std::string ComposeHead(std::uint16_t number);
// Writes the head line of page (1 to 900) into HeadSlot of that side, or
// leaves it empty.
void PutHeadLine(std::uint16_t page, int side);
// The text of slot (1 to 57) of that side as it is printed on the page.
std::string OutputLine(int slot, int side);
// The same text appended to out, so that a caller printing many lines keeps
// one buffer; with trimEnd, without the blanks and control bytes at its end
// (the right half of a printed line).
void AppendOutputLine(std::string &out, int slot, int side, bool trimEnd);
