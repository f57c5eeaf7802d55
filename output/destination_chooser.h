// The destination chooser of " Режимы " → " Принтер ": a list of the CUPS
// queues and instances (alphabetical, each with its state, the default
// marked), then the printer devices there are, then a PDF file, and last the
// print options. Enter on a queue or a device takes it; on the PDF a line
// editor offers the text's name with .pdf in the working directory. The
// choice goes into PrintChoices and the printer port at once.
#pragma once
#include <string>
#include <vector>

#include "output/destinations/cups_queue.h"

enum class ChooserEntryKind : unsigned char { Queue, Device, Pdf, Options };

struct ChooserEntry {
    ChooserEntryKind kind;
    std::string dest; // the --printer= text it chooses ("" for the PDF and the options)
    std::string line; // CP866, as the list shows it
};

// The list's entries for these queues (as CupsQueues gives them), the
// default's name and the devices; a raw queue is chosen as QUEUE:raw.
std::vector<ChooserEntry> ChooserEntries(const std::vector<CupsQueueState> &queues,
                                         const std::string &defaultName,
                                         const std::vector<std::string> &devices);
// The printer devices there are: /dev/lp* and /dev/usb/lp*, character
// devices only, in order.
std::vector<std::string> PrinterDevices();
// The name the PDF entry offers: the loaded text's name with .pdf instead of
// its extension, in the working directory ("pfbk.pdf" without a text).
std::string OfferedPdfName();

// Called once something was chosen, so that the options chosen take effect
// (the command line's layer turns their words into its options).
extern void (*PrintChoicesChangedHook)();

// The printer is not ready: the error box names the destination and the
// reason, and offers the chooser (F2). True to try again; false to give the
// print up (Esc, or another destination chosen, which the next print uses).
bool PrinterNotReadyAskRetry();

// Runs the chooser; true when a destination or an option was chosen.
bool ChooseDestination();
// The print options' dialog alone; true when Enter kept a change.
bool PrintChoicesDialog();
