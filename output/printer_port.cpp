#include "output/printer_port.h"

#include <climits>
#include <sys/stat.h>

#include "base/ending_signals.h"
#include "base/reason_text.h"
#include "output/destinations/cups_queue.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/left_out.h"
#include "output/pdf/pdf_printer.h"
#include "ui/dos/dos_names.h"

namespace {

struct PortState {
    const DestinationRec *dest = &PathDestination;
    std::string text;  // the destination as --printer= names it
    std::string shown; // the same with the default queue's name put in
    // A write that failed part-way: what of it already went out.
    std::string pending;
    std::size_t pendingDone = 0;
    long failFrom = 0, failUntil = 0; // writes numbered [failFrom, failUntil) fail
    long writes = 0;
    bool inCommand = false;               // a print command has written since the last one ended
    bool printed = false;                 // a print command has ended with everything sent
    unsigned long withoutFontCounted = 0; // of the destination's count, in the left-out counts
};

PortState Port;

// The default queue is asked for only this long at start-up: a scheduler
// that does not answer leaves the default device.
constexpr int DefaultQueueLimitMs = 2000;

bool IsDevice(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

// The default destination: the first parallel printer where there is one,
// else the CUPS default queue where there is one or the environment names
// one (a missing one is then told by its name, not as a missing device),
// else the printer all the same (its writes fail until it is plugged in).
std::string DefaultDestination() {
    if (IsDevice(DefaultPrinter)) return DefaultPrinter;
    // Left to the queue's look-up, which tells a missing one with the
    // variable that named it.
    if (!CupsDefaultNamedByEnvironment().empty()) return "cups:";
    if (const std::string found = CupsDefaultQueue(DefaultQueueLimitMs); !found.empty())
        return "cups:" + found;
    return DefaultPrinter;
}

// One write of the print: bytes[done..] to the destination, done advanced
// by what went out, the system's reason kept where the open or the write of
// a device, a file or a PDF gave one (a refused file, a command and a queue
// have none, or tell theirs themselves).
// A write or a side begins: the first of a print command starts it.
void BeginWrite() {
    PortShared.lastError = 0;
    PortShared.reason.clear();
    if (!Port.inCommand) {
        Port.inCommand = true;
        Port.printed = false;
        PortShared.jobs.clear();
    }
}

bool WriteFrom(std::string_view bytes, std::size_t &done) {
    BeginWrite();
    return Port.dest->write(bytes, done);
}

bool FailedBySeam() {
    ++Port.writes;
    return Port.writes >= Port.failFrom && Port.writes < Port.failUntil;
}

void ForgetPending() {
    Port.pending.clear();
    Port.pendingDone = 0;
}

} // namespace

bool PrinterOpenAtStartUp(const std::string &dest) {
    return PrinterOpenAtStartUp(dest, PrintOptionsRec());
}

bool PrinterOpenAtStartUp(const std::string &dest, const PrintOptionsRec &options) {
    PrinterClose();
    PortShared.options = options;
    Port = PortState();
    PortShared.lastJob = 0;
    PortShared.queue.clear();
    PortShared.lastError = 0;
    PortShared.reason.clear();
    PortShared.jobs.clear();
    IgnoreWriteSignals(); // also when the port is opened without main, as in the tests
    Port.text = dest.empty() ? DefaultDestination() : dest;
    const ParsedDestination d = ParseDestination(Port.text);
    Port.dest = d.record;
    // A file is shown where it is, whatever the working directory.
    Port.shown = d.record->writesItsPath ? AbsolutePath(d.target) : Port.text;
    // "cups:" alone is shown by the queue it stands for.
    const bool raw = d.record == &CupsRawDestination;
    if ((raw || d.record == &CupsPdfDestination) && d.target.empty()) {
        std::string name = CupsDefaultNamedByEnvironment();
        if (name.empty()) name = CupsDefaultQueue(DefaultQueueLimitMs);
        if (!name.empty()) Port.shown = "cups:" + name + (raw ? ":raw" : "");
    }
    Port.dest->open(d);
    return true;
}

bool PrinterGetReady(const std::string &dest) {
    const ParsedDestination d = ParseDestination(dest.empty() ? DefaultDestination() : dest);
    if (d.record == &PdfDestination || d.record == &CupsPdfDestination) PdfPrinterStartEarly();
    return d.record->drawsUnicode;
}

int PrinterLastError() {
    return PortShared.lastError;
}

const DestinationRec &PrinterDestination() {
    return *Port.dest;
}

const std::string &PrinterDestinationText() {
    return Port.text;
}

const std::string &PrinterDestinationShown() {
    return Port.shown;
}

int PrinterLastJob() {
    return PortShared.lastJob;
}

const std::string &PrinterLastJobQueue() {
    return PortShared.queue;
}

const PrintOptionsRec &PrinterOptions() {
    return PortShared.options;
}

bool PrinterTakesPaper() {
    return Port.dest->takesPaper();
}

bool PrinterWrite(const std::string &bytes) {
    if (FailedBySeam()) return false;
    std::size_t done = 0;
    if (Port.pendingDone > 0 && bytes == Port.pending) done = Port.pendingDone;
    ForgetPending();
    if (WriteFrom(bytes, done)) return true;
    if (done > 0 && done < bytes.size()) {
        Port.pending = bytes;
        Port.pendingDone = done;
    }
    return false;
}

bool PrinterWriteFrom(std::string_view bytes, std::size_t &done) {
    if (FailedBySeam()) return false;
    if (done >= bytes.size()) return true;
    return WriteFrom(bytes, done);
}

bool PrinterTakesSides() {
    return Port.dest->writeSide != nullptr;
}

bool PrinterWriteSide(const SheetSide &side) {
    if (FailedBySeam()) return false;
    BeginWrite();
    return Port.dest->writeSide && Port.dest->writeSide(side);
}

unsigned long PrinterCharactersWithoutFont() {
    return Port.dest->charactersWithoutFont ? Port.dest->charactersWithoutFont() : 0;
}

bool PrinterTakesWholeSides() {
    return Port.dest->takesWholeSides();
}

SideFate PrinterSideFate() {
    const SideFate fate = Port.dest->sideFate();
    if (fate == SideFate::Lost) ForgetPending();
    return fate;
}

bool PrinterCompleteSoFar() {
    return Port.dest->completeSoFar();
}

bool PrinterCommandRunning() {
    return Port.dest->commandRunning();
}

bool PrinterEndCommand(bool stoppedByOperator) {
    const bool ok = Port.dest->endCommand(stoppedByOperator);
    ForgetPending();
    // What the command's PDF drew without a font is known once it is complete.
    const unsigned long withoutFont = PrinterCharactersWithoutFont();
    if (withoutFont > Port.withoutFontCounted)
        AddLeftOut(LeftOutReason::NoFont, withoutFont - Port.withoutFontCounted);
    Port.withoutFontCounted = withoutFont;
    if (Port.inCommand) Port.printed = ok && !stoppedByOperator;
    Port.inCommand = false;
    return ok;
}

void PrinterNameNextJob(const std::string &word, bool held) {
    PortShared.jobWord = word;
    PortShared.jobHeld = held;
}

bool PrinterEndJob() {
    const bool ok = Port.dest->endCommand(false);
    ForgetPending();
    return ok;
}

bool PrinterHasPrinted() {
    return Port.printed;
}

const std::vector<int> &PrinterCommandJobs() {
    return PortShared.jobs;
}

std::string PrinterLastReason() {
    if (PortShared.lastError != 0) return ReasonText(PortShared.lastError);
    return PortShared.reason;
}

void PrinterStopCommand() {
    Port.dest->stop();
    ForgetPending();
}

bool PrinterClose() {
    return Port.dest->close();
}

void PrinterRecheckGuard() {
    Port.dest->textChanged();
}

void SetPrinterWaitAbandon(bool (*abandon)()) {
    PortShared.abandonWait = abandon;
}

void SetPrinterTimeoutMs(int ms) {
    PortShared.timeoutMs = ms;
}

void PrinterFailWrites(int nth, int count) {
    if (nth <= 0 || count == 0) {
        Port.failFrom = Port.failUntil = 0;
        return;
    }
    Port.failFrom = Port.writes + nth;
    Port.failUntil = count < 0 ? LONG_MAX : Port.failFrom + count;
}

long PrinterWriteCount() {
    return Port.writes;
}
