// One kind of printer destination behind one record of procedures. The
// printer port (output/printer_port.h) chooses the record once from the
// --printer= text and calls only through it; each kind keeps its own state in
// its own file. What every kind shares (the print options, the time-out, the
// operator's way to give a wait up, the system's reason for the last
// failure) is in PortShared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/job/print_options.h"
#include "output/job/sheet_side.h"

constexpr const char *DefaultPrinter = "/dev/lp0";

// What became of a side just sent (output/printer_port.h, PrinterSideFate).
enum class SideFate : std::uint8_t { Taken, Lost, Interrupted, Printing, NotReady };

struct ParsedDestination;

struct DestinationRec {
    // Takes the destination; nothing is opened before the first write.
    void (*open)(const ParsedDestination &d);
    // Writes bytes from done on; done tells how far they went out.
    bool (*write)(std::string_view bytes, std::size_t &done);
    bool (*takesPaper)();
    bool (*takesWholeSides)();
    SideFate (*sideFate)();
    bool (*endCommand)(bool stoppedByOperator);
    bool (*completeSoFar)();
    // The program ends before its time: whatever is under way is dropped.
    void (*stop)();
    bool (*close)();
    // The guarded text has changed: a destination left open that is it goes.
    void (*textChanged)();
    bool (*commandRunning)();
    // What the callers ask of a kind: the file named is created or emptied
    // by a print (so it must not be a text or one of the program's files);
    // the print is a PDF file at that name; every sheet side is a job of
    // its own (so each sets the printer up again).
    bool writesItsPath;
    bool isPdfFile;
    bool sideIsAJob;
    // The destination draws the pages from their Unicode form (any script, as
    // written: page_buffer.h) and counts what it cannot draw itself, rather
    // than printing the CP866 stream, whose '?' the print run counts.
    bool drawsUnicode;
    // A destination that draws sides itself (a PDF) takes the side's record
    // instead of its stream (null for the others); false when it could not.
    bool (*writeSide)(const SheetSide &side) = nullptr;
    // The characters it could not show, as no installed font has them, in
    // what it has taken since it was opened (null: it shows every one).
    unsigned long (*charactersWithoutFont)() = nullptr;
};

extern const DestinationRec PathDestination;    // a device or a file
extern const DestinationRec PipeDestination;    // |COMMAND
extern const DestinationRec PdfDestination;     // NAME.pdf
extern const DestinationRec CupsPdfDestination; // cups:QUEUE
extern const DestinationRec CupsRawDestination; // cups:QUEUE:raw

// The --printer= text taken apart, the one place it is read.
struct ParsedDestination {
    const DestinationRec *record = &PathDestination;
    std::string target; // the path as given, the command, or the queue (QUEUE or QUEUE/INSTANCE)
};
// "" is the default destination, which the port resolves (a path "/dev/lp0"
// here); a path ending in .pdf in any case is a PDF.
ParsedDestination ParseDestination(const std::string &dest);

struct PortSharedRec {
    PrintOptionsRec options; // what the port was opened with (PrinterOptions)
    int timeoutMs = 10000;
    bool (*abandonWait)() = nullptr;
    int lastError = 0;     // the system's reason for the last failed write
    std::string reason;    // or a queue's or a command's, in words (UTF-8)
    int lastJob = 0;       // the queue's number of the last job sent, 0 for none
    std::vector<int> jobs; // every job the print command under way has sent
    std::string jobWord;   // added to the next job's name
    bool jobHeld = false;  // the next job is held on its queue
    std::string queue;     // where the last job went, as the scheduler names the queue
};
extern PortSharedRec PortShared;

// Whether a wait must end now: a stop is pending (a signal, Ctrl-Break) or the
// operator's check says so (a key waiting).
bool WaitAbandoned();
// Sleeps ms, or less when a signal arrives.
void SleepMs(int ms);
// Writes data[done..] to fd, completing short writes; a non-blocking fd is
// waited for in slices until it takes bytes again, for timeoutMs of real
// time at most, the abandon check asked between slices. errno tells why
// when false (ETIMEDOUT for no room).
bool WriteToFd(int fd, bool nonBlocking, std::string_view bytes, std::size_t &done);
// The file part of a path.
std::string FileNameOf(const std::string &path);

// The answers most kinds give, for their records: yes, no, a side taken as
// soon as it is written, nothing to do.
bool DestinationYes();
bool DestinationNo();
SideFate SideTakenAtOnce();
void DestinationNothingToDo();
