// A sheet side as the program hands it to the renderer process: the
// geometry, the pages' numbers, the run's facts (its widest line, the side's
// sheet) and every line's UTF-8 text, margin and underline, in one record of
// bytes that says its own length.
#pragma once
#include <cstddef>
#include <string>

#include "output/job/sheet_side.h"

// Appends the side's record to out. A line whose UTF-8 is its CP866 text as
// the DOS screen shows it (every line of a CP866 text) goes as those CP866
// bytes, one a character: it is read back with its text alone and no UTF-8
// (which PdfLayOutCp866Line takes).
void PdfPackSide(const SheetSide &side, std::string &out);
// Reads the record at the start of data into side: the bytes it took, 0 when
// data does not hold all of it yet. A record that cannot be one (a length
// too short, slots out of range) takes all of data and gives a side of no
// lines.
std::size_t PdfUnpackSide(const char *data, std::size_t size, SheetSide &side);
