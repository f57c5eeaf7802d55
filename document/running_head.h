// The running head or foot of every fetched page, and the printed form of
// every slot of a page buffer: body lines shifted by the left margin, every
// line padded to the line width.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/page_geometry.h"

// The head text with its fields filled in: %f the text's name as the user
// gave it (its end kept, so that the head fits its width), %n the pages of
// the text, %d today's date (DD.MM.YYYY), %% a percent sign; any other %
// stays as it is.
std::string HeadWithFields(const std::string &head);
// The head text with the number in the placeholder's place (or in front of
// it), aligned in LineWidth columns (or the width SetHeadWidth gave); at most
// 117 characters.
std::string ComposeHead(std::uint16_t number);
// The same before it is aligned: how many columns the head takes.
std::string UnalignedHead(std::uint16_t number);
// The columns the head line of that number takes before it is aligned, as
// PutHeadLine composes it (numbered or not), in the wider of its two forms:
// a name's CP866 stand-ins may take fewer columns than its own characters.
std::size_t HeadColumns(std::uint16_t number);
// Where the program draws the sheets itself, the head is aligned in the
// width of the run's widest line, so that a right-aligned head ends where the
// lines may end; 0: in LineWidth, as a printer takes it.
void SetHeadWidth(int columns);
// Today's date as %d gives it; SOURCE_DATE_EPOCH, where set, stands for now.
std::string TodayText();
// Writes the head line of page (1 to 900) into the head slot of that side, or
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

// The text of a slot (1 to 57) of that side as the page holds it, at most
// 106 characters; empty outside the slots.
std::string_view HeldSlotText(int slot, int side);
// The columns before a slot's text: the left margin, except in the edge slots.
std::size_t SlotMargin(const PageGeometry &g, int slot);
// A printed line appended to out: margin blanks, the text, and blanks up to
// the line width; with trimEnd, without the blanks and control bytes at the
// text's end instead (the right half of a printed line). At most 255
// characters, cut from the end: the padding first, then the text, then the
// margin.
void AppendLaidOutLine(std::string &out, std::string_view text, std::size_t margin, bool trimEnd);
// The text of the slot laid out so, so that a caller printing many lines
// keeps one buffer.
void AppendOutputLine(std::string &out, int slot, int side, bool trimEnd);

// The same in Unicode (UnicodeSlot, page_buffer.h): UTF-8 text laid out in
// cells, the margin and the padding blanks counted in cells, so that the
// right page's line starts in the same column as in the CP866 form; at most
// 255 cells, cut the same way. With trimEnd, without the blanks at its end.
void AppendLaidOutUnicodeLine(std::string &out, std::string_view text, std::size_t margin,
                              bool trimEnd);
void AppendUnicodeOutputLine(std::string &out, int slot, int side, bool trimEnd);
std::string UnicodeOutputLine(int slot, int side);
