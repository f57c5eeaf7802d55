// The printer stream: where the bytes of a print go, written raw (0x00
// included), every write reporting whether it reached its destination. The
// port chooses one destination record (output/destinations/destination.h)
// from --printer=DEST and keeps what every kind shares: the retry of a write
// that went out in part, the fault seam, the system's reason.
//
// Destinations (--printer=DEST; by default /dev/lp0 when that device exists,
// else the CUPS default queue when there is one, else /dev/lp0):
//   PATH       a device (a character or block device) or a file (anything
//              else, under /dev/ too), opened by the first write of a print
//              (a file is created or emptied then, never earlier); while it
//              cannot be opened or written the writes fail, and every later
//              write opens it again. The text being printed, the settings
//              file and the page store are never opened as one.
//   |COMMAND   COMMAND's standard input, run by /bin/sh in a process group
//              of its own; started by the first write of a print command
//              and closed when the command ends.
//   NAME.pdf   rendered into that PDF by the printer model, opened by the
//              first write of a print and never when it is one of the files
//              a PATH must not be; complete after every print command.
//   cups:QUEUE rendered into a PDF and submitted to that CUPS queue (QUEUE
//              or QUEUE/INSTANCE; cups: for the default one) as one job per
//              print command, with the options lpoptions saved for it, the
//              sides and the paper, and every --cups-option.
//   cups:QUEUE:raw  the stream itself, as raw jobs of one sheet side each,
//              each completed before the next side is asked for, so that
//              every side is printed before the operator turns it. A queue
//              that is missing, stopped or refuses the job makes the writes
//              fail; the scheduler's reason goes to the operator where it
//              hears destinations (without the screen: standard error).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/destinations/destination.h"

// Chooses the destination ("" for the default); nothing is opened before the
// first write of a print. Also ignores SIGPIPE for the rest of the run.
// options: how the sheets are printed (the sides, the paper, the booklets,
// a queue's options), kept by the port; without them, the defaults.
bool PrinterOpenAtStartUp(const std::string &dest);
bool PrinterOpenAtStartUp(const std::string &dest, const PrintOptionsRec &options);
// Before the text is read, for a destination the port is yet to open: one
// that is slow to start (a PDF's renderer, which opens its font libraries) starts
// now, in the background. Nothing is opened, made or touched. Gives whether
// that destination draws the pages as they are written (drawsUnicode).
bool PrinterGetReady(const std::string &dest);
// The options the port was opened with.
const PrintOptionsRec &PrinterOptions();
// The kind of destination chosen, to ask what it is
// (output/destinations/destination.h).
const DestinationRec &PrinterDestination();
// The destination as --printer= names it, the default resolved: what the
// information panel and the messages show.
const std::string &PrinterDestinationText();
// The same where "cups:" alone is given: the default queue's name put in, as
// the user is to see it ("cups:alpha").
const std::string &PrinterDestinationShown();
// The queue the last job went to (QUEUE or QUEUE/INSTANCE) and its number;
// 0 before any job.
int PrinterLastJob();
const std::string &PrinterLastJobQueue();
// Ends the job under way as the end of a print command does, within the
// command (a manual duplex's fronts): the command's jobs are kept together.
bool PrinterEndJob();
// The job the next writes make is named after the text with word added
// ("" for the text's name alone), and a queue keeps it held until it is
// released (lp -H resume), where nobody is there to turn the stack.
void PrinterNameNextJob(const std::string &word, bool held);
// Whether the last print command ended with everything sent (and not
// stopped by the operator), and the queue's numbers of the jobs it made, in
// order (none for a destination that is no queue).
bool PrinterHasPrinted();
const std::vector<int> &PrinterCommandJobs();
// Why the last write or command failed, in the program's words (UTF-8): the
// system's reason, or a queue's or a command's; "" when none was given.
std::string PrinterLastReason();
// A destination that is the loaded text (Document.Path) makes the writes
// fail instead of overwriting it. The text may have changed since a
// destination was opened: one that is the text now is let go.
void PrinterRecheckGuard();
// Whether the destination prints on paper the operator puts in and turns
// over before every side (a device, a file, a pipe, a raw queue); a PDF or
// a queue that takes a PDF has none.
bool PrinterTakesPaper();

// Writes all of bytes, completing short writes. False when not all of them
// reached the destination. Writing the same bytes again after a failure sends
// only what had not gone out yet, so a retried line is never printed twice.
bool PrinterWrite(const std::string &bytes);
// Writes bytes from done on, completing short writes; done tells how far
// they went out, and a retry with the same done sends only the rest (a new
// pipe command gets them all again). False when not all reached the
// destination.
bool PrinterWriteFrom(std::string_view bytes, std::size_t &done);
// The system's reason (an errno) why the last write to a device, a file or
// a PDF failed; 0 when none was given.
int PrinterLastError();
// Whether the destination draws the sides itself from their records (a PDF,
// a queue that takes one): the print run hands it each side whole with
// PrinterWriteSide instead of the printer language's stream.
bool PrinterTakesSides();
// False when the side could not be taken (the system's reason, where there
// is one, in PrinterLastError); the fault seam counts it as a write.
bool PrinterWriteSide(const SheetSide &side);
// The characters the destination could not show as no installed font has
// them, in the sides it has taken since it was opened (0 for a destination
// that takes the stream: what CP866 lacks is counted by the print run). The
// end of each print command adds the command's to the left-out counts
// (output/left_out.h, LeftOutReason::NoFont).
unsigned long PrinterCharactersWithoutFont();
// Whether a sheet side may go out in one write: a file, a pipe or the PDF.
// A device takes it a line at a time, so that a printer that runs out of
// paper stops within a line.
bool PrinterTakesWholeSides();

// A print command has returned: a pipe's input is closed and the command
// awaited (false when it ended with a non-zero status or by a signal); a
// PDF takes out a side left unfinished; a queue gets the command's PDF job,
// or the rest of a raw side. Nothing to do (true) for a path. A command the
// operator stopped with Esc gets a second, not half a minute, to take what is
// still in the pipe; a stop or the abandon check ends the wait (false) and
// the command at once.
bool PrinterEndCommand(bool stoppedByOperator = false);
// A PDF is made a complete file of every side written so far, so that it
// can be read as soon as the print window goes (PrinterEndCommand still
// takes out a side left unfinished). True at once for other destinations.
bool PrinterCompleteSoFar();
// A sheet side has been written: for a pipe, waits until its command has
// taken every byte of it (Taken), or has died or exited with an error with
// bytes left (Lost: what it swallowed went nowhere, and the next write starts
// a new command), or gives no sign of taking them within the time-out (Lost,
// the command ended). For a raw queue, waits until the side's job has been
// printed: Printing after the first look (ask again), NotReady while the
// queue or the job is stopped (the job stays; ask again after the operator's
// retry), Lost when the job was cancelled. Interrupted: the wait-abandon
// check said so first. Taken at once for every other destination.
SideFate PrinterSideFate();
// Whether a pipe's command is running (a print command has written).
bool PrinterCommandRunning();

// The program is ending before its time (a signal, a break): a running
// command and everything in its process group are ended at once, without
// waiting for them to take what is left in the pipe; a queue's job that is
// being made is not sent (a raw one is cancelled).
void PrinterStopCommand();

// At exit: ends a running command, closes the device or file, completes a
// PDF. False when something could not be finished.
bool PrinterClose();

// A pipe that gives no room for this long (10 s unless set) counts as a
// printer that is not ready, as the BIOS times out a busy printer.
void SetPrinterTimeoutMs(int ms);
// Asked every tenth of a second or less while the printer makes no room, a
// command or a scheduler keeps the program waiting, or a raw queue prints;
// true gives the wait up at once (what went out stays sent, so the retry
// sends only the rest). A pending stop (a signal, Ctrl-Break) gives it up
// the same way. The print run asks whether a key is waiting, the end of a
// print command whether it is Esc.
void SetPrinterWaitAbandon(bool (*abandon)());

// Fault seam for tests: the nth write from now on (1 = the next) and the
// count - 1 after it fail without writing anything; count < 0 fails every
// write from the nth on. PrinterFailWrites(0, 0) clears it.
void PrinterFailWrites(int nth, int count = 1);
// Writes attempted since start-up, failed ones included.
long PrinterWriteCount();
