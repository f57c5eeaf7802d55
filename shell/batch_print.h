// Printing without an operator: pfbk --print=WHAT [--printer=DEST] FILE...
// The same start-up, page store and print commands as the program on the
// screen, over the headless screen, with an operator record of its own that
// answers Enter at every prompt and tells errors and progress on standard
// error; no retries. Each FILE ("-": standard input) is printed in turn into
// the one destination. Exit status: 0 printed, 1 an error before
// printing (file, settings, page store), 2 a bad command line, 3 the printer
// failed.
#pragma once
#include <cstdint>
#include <string>

struct RunOptions;

enum class BatchKind : std::uint8_t { All, Pages, Booklets };

struct BatchRequest {
    BatchKind kind = BatchKind::All;
    bool ranged = false; // first and last given ("A-B", "N", "booklets:A-B")
    std::uint16_t first = 0, last = 0;
};

// "all", "A-B", "N", "booklets", "booklets:A-B" or "booklets:N"; numbers
// from 1, A not above B. False for anything else.
bool ParseBatchWhat(const std::string &what, BatchRequest &out);

enum BatchExit : int {
    BatchPrinted = 0,
    BatchError = 1,
    BatchBadCommandLine = 2,
    BatchPrinterFailed = 3
};

// Checks --print=WHAT and that a text is named (false after telling what is
// wrong: the exit status is then BatchBadCommandLine), and puts in the
// headless screen, the operator without one and its signal handlers; then
// start-up runs as on the screen.
bool StartBatchPrint(const RunOptions &run, BatchRequest &req);
// After start-up: every text of the command line in turn, each loaded and
// printed with its own messages; the worst exit status of them.
int PrintEachText(const RunOptions &run, const BatchRequest &req);
// At the end of the run: the progress line is taken off standard error.
void EndBatchReport();
