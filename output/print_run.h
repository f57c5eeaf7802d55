// Printing a range of pages as a booklet: two pages on each sheet side, the
// sides in saddle-stitch order, the operator asked before every side (before
// the first side of the print command only, where there is no paper to put
// in or turn over: a PDF, a queue that takes one).
#pragma once
#include <cstdint>
#include <string>

// ESC A 8 (line spacing 8/72") and SI (condensed) before every side; DC2
// (condensed off) and FF (eject) after it.
inline const std::string PrinterSetupCodes("\x1B\x41\x08\x0F", 4);
// A 24-pin printer reads ESC A n as n/60": its 8/72" is ESC 3 20 (20/180").
inline const std::string PrinterSetupCodes24Pin("\x1B\x33\x14\x0F", 4);
// ESC @ (reset) and ESC 6 (0x80-0x9F printable: the capitals А-Я of PC866)
// before the first side of every run, for a printer of a named model, and
// before every side that is a job of its own (a raw queue's).
inline const std::string PrinterInitCodes("\x1B\x40\x1B\x36", 4);
// With --escp-table=pc866, after ESC @: ESC ( t 3 0 1 14 0 (table 1 is
// PC866) and ESC t 1 (use table 1).
inline const std::string Pc866TableCodes("\x1B(t\x03\x00\x01\x0E\x00\x1B"
                                         "t\x01",
                                         11);
inline const std::string EndOfSideCodes("\x12\x0C", 2);
inline const std::string LineEnd("\r\n", 2);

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

// The bytes of one printed line of slot (1 to L + 4) from the two buffers:
// the left page's line, the right page's line (trimmed except in the head
// and foot slots), CR LF.
std::string SheetLine(int slot);
// The same bytes appended to out.
void AppendSheetLine(std::string &out, int slot);

// Prints pages first to last (1 <= first <= last <= PageCount) as a booklet.
// True when the final side has been printed; false when stopped with Esc, by
// a printer failure under StopRun, or for a range outside the text.
// sameCommand: a later run of the print command that made the one before
// (the next booklet), whose operator has already been asked.
bool PrintRun(std::uint16_t first, std::uint16_t last, bool sameCommand = false);

// How a printer failure is met: the operator is asked to retry, or (without
// an operator) the run stops at once.
enum class PrinterFailurePolicy : std::uint8_t { AskOperator, StopRun };
void SetPrinterFailurePolicy(PrinterFailurePolicy p);
// Whether the last run ended because the printer failed (StopRun only).
bool LastRunPrinterFailed();

// Pause between silent retries of a line the printer did not take.
constexpr int PrinterRetryPauseMs = 100;
