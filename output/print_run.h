// Printing a range of pages as a booklet: two pages on each sheet side, the
// sides in saddle-stitch order, the operator asked before every side (before
// the first side of the print command only, where there is no paper to put
// in or turn over: a PDF, a queue that takes one).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "output/job/print_options.h"

#include "output/job/sheet_side.h"

// Where a run stands. Each side takes the lowest page still to place and,
// once the blanks are used up, the highest one: the sheets then nest.
struct SheetRunState {
    std::uint16_t lowestPage;  // lowest page not yet placed
    std::uint16_t highestPage; // highest real page not yet placed
    std::uint8_t blanksLeft;   // blank pages still to place
};

// Loads the two halves of the next side into the page buffers: the lowest
// page into the side its parity gives (odd right, even left), and into the
// other a blank page while blanks remain, else the highest page.
void PrepareSheetSide(SheetRunState &st);

// The side in the page buffers as the printer language takes it: every slot
// of both pages (the left one in buffer 0) with its margin and underline;
// no page numbers, not the run's first side, no half marks.
// unicode: the lines' Unicode form too (UnicodeSlot), for a destination that
// draws the pages from it; else each line's utf8 is left empty.
void ReadSheetSide(SheetSide &side, const PageGeometry &g, bool unicode = true);

// The sides of a run of that many in the order they are printed: as they
// come, or for a manual duplex the fronts of the sheets (sides 0, 2, ...)
// and then their backs from the last sheet's on.
std::vector<int> SideOrder(int sides, DuplexMode duplex);
// Where a run of first..last stands before its side k (0 = the first).
SheetRunState SideState(std::uint16_t first, std::uint16_t last, int k);

// Prints pages first to last (1 <= first <= last <= PageCount) as a booklet.
// True when the final side has been printed; false when stopped with Esc, by
// a printer failure the operator does not retry, or for a range outside the text.
// sameCommand: a later run of the print command that made the one before
// (the next booklet), whose operator has already been asked.
bool PrintRun(std::uint16_t first, std::uint16_t last, bool sameCommand = false);

// Whether the last run ended because the printer failed (where the operator
// stops a run at a printer failure: PrinterFailure::StopRun).
bool LastRunPrinterFailed();

// Pause between silent retries of a line the printer did not take.
constexpr int PrinterRetryPauseMs = 100;
