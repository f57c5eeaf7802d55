#include "shell/batch_print.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "base/cp866.h"
#include "base/crash_cleanup.h"
#include "base/ending_signals.h"
#include "base/halt.h"
#include "base/shown_argument.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/text_encoding.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/job/printer_guard.h"
#include "output/left_out.h"
#include "output/print_commands.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#include "session/messages.h"
#include "session/operator.h"
#include "shell/command_line.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace {

bool ErrorShown = false;   // an error box came up: the run is not a success
bool ShowProgress = false; // standard error is a terminal
bool ProgressOnScreen = false;
bool RunDrawsUnicode = false; // the run's destination, before it is opened, draws as written

void ClearProgress() {
    if (ProgressOnScreen) std::fputs("\r\033[K", stderr);
    ProgressOnScreen = false;
}

void Report(const std::string &utf8) {
    ClearProgress();
    std::fprintf(stderr, "pfbk: %s\n", utf8.c_str());
}

void ReportWithUsage(const std::string &utf8) {
    Report(utf8);
    std::fprintf(stderr, "%s\n", UsageLine().c_str());
}

std::string Booklet; // the booklet under way, UTF-8; empty outside a booklet print

void Progress(const std::string &label) {
    if (!ShowProgress) return;
    std::string line;
    if (!Booklet.empty()) line = Booklet + ": ";
    line += Cp866ToUtf8(label);
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    ProgressOnScreen = true;
}

// The operator without the screen says Enter at every prompt. An error is
// passed on to standard error; after one, the next prompt is answered with
// Esc, so that nothing is printed from a page that could not be read. Each
// answer stands where the screen's operator would read a key, and acts on a
// termination request there as a key read would.
std::uint16_t ReportError(const std::string &message, const ErrorSubject &subject) {
    CheckPendingStop();
    // The box's fixed text, with the file it is about and the system's reason.
    std::string line = Cp866ToUtf8(message);
    if (!subject.file.empty()) line = ShownArgument(subject.file) + ": " + line;
    if (subject.reason != 0)
        line += " (" + ReasonText(subject.reason) + ")";
    else if (!subject.why.empty())
        line += " (" + subject.why + ")";
    Report(line);
    ErrorShown = true;
    return Key::Enter;
}

void ReportFatalStop(const std::string &message, const std::string &detail,
                     const ErrorSubject &subject) {
    CheckPendingStop();
    if (!subject.file.empty()) {
        // One line, as for an error box: the file, the message, the reason.
        Report(ShownArgument(subject.file) + ": " + Cp866ToUtf8(message) + " (" +
               ReasonText(subject.reason) + ")");
        return;
    }
    Report(Cp866ToUtf8(message));
    if (!detail.empty()) Report(Cp866ToUtf8(detail));
}

bool ConfirmSide(const std::string &label) {
    CheckPendingStop();
    if (ErrorShown) return false;
    Progress(label);
    return true;
}

void ShowBooklet(const std::string &line) {
    Booklet = Cp866ToUtf8(line);
}

void InstallSignals();

const OperatorRecord Batch = {ReportError, ReportFatalStop,         ConfirmSide,
                              ShowBooklet, PrinterFailure::StopRun, Report,
                              nullptr,     InstallSignals,          UseHeadlessBackend};

// A termination request ends the run at its next look at the keyboard,
// through the exit procedures; a second one, or one that finds the run
// stuck, removes the page store, ends the printer command's group and lets
// the signal end the process.
void OnSignal(int sig) {
    if (TerminatePending() != 0 || BreakPending()) {
        RunCrashCleanups();
        std::signal(sig, SIG_DFL);
        raise(sig);
        _exit(128 + sig);
    }
    // Without the screen Ctrl-C is a signal like the others: 128 + N.
    SignalTerminate(128 + sig);
}

void InstallSignal(int sig) {
    InstallSignalHandler(sig, OnSignal, SA_RESTART);
}

// A crash leaves neither the page store nor a printer command behind; the
// handler is gone and the signal not blocked, so raising it again ends the
// process as the crash would have.
void OnCrash(int sig) {
    RunCrashCleanups();
    raise(sig);
    _exit(128 + sig);
}

void InstallSignals() {
    InstallSignal(SIGINT);
    ForEachEndingSignal(InstallSignal);
    ForEachCrashSignal(
        [](int sig) { InstallSignalHandler(sig, OnCrash, SA_RESETHAND | SA_NODEFER); });
}

bool ParseNumber(const std::string &s, std::uint16_t &out) {
    if (s.empty() || s.size() > 5) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

bool ParseRange(const std::string &s, BatchRequest &r) {
    std::size_t dash = s.find('-');
    std::string a = dash == std::string::npos ? s : s.substr(0, dash);
    std::string b = dash == std::string::npos ? s : s.substr(dash + 1);
    if (!ParseNumber(a, r.first) || !ParseNumber(b, r.last) || r.first > r.last) return false;
    r.ranged = true;
    return true;
}

std::string RangeText(const BatchRequest &r) {
    return std::to_string(r.first) + (r.first == r.last ? "" : "-" + std::to_string(r.last));
}

// The printer's failure, with where the stream was going and, where the
// system gave one, why.
// A file as the user named it; a queue by its name, the default's put in.
std::string DestinationNamed() {
    return ShownArgument(PrinterDestination().writesItsPath ? PrinterDestinationText()
                                                            : PrinterDestinationShown());
}

void ReportPrinterNotReady() {
    std::string line = DestinationNamed() + ": Принтер не готов к печати";
    if (const int reason = PrinterLastError()) line += " (" + ReasonText(reason) + ")";
    Report(line);
}

// Where a print into a PDF or a queue went, and the queue's job number.
void ReportWhereItWent() {
    if (PrinterDestination().isPdfFile)
        Report("напечатано в " + ShownArgument(PrinterDestinationShown()));
    else if (PrinterCommandJobs().size() == 2) // a manual duplex's fronts and backs
        Report("задания " + std::to_string(PrinterCommandJobs()[0]) + " и " +
               std::to_string(PrinterCommandJobs()[1]) + " в очереди CUPS " +
               ShownArgument(PrinterLastJobQueue()));
    else if (PrinterLastJob() != 0)
        Report("задание " + std::to_string(PrinterLastJob()) + " в очереди CUPS " +
               ShownArgument(PrinterLastJobQueue()));
}

// One text of the command line, loaded and printed; its exit status.
// The run's destination is opened ("" for the default) if none is open yet.
int PrintText(const LoadedText &text, const BatchRequest &req, const RunOptions &run,
              bool &printerOpen) {
    ErrorShown = false;
    Booklet.clear();
    const std::string shown = ShownArgument(text.TypedName);
    LoadText(text);
    // A text cut at the store's last page was told as a warning; it is an
    // error only for a print of the whole text.
    if (!Document.NoTextLoaded && Document.CutAtPageLimit) ErrorShown = false;
    if (ErrorShown || Document.NoTextLoaded) return BatchError;
    // Into a PDF every letter is drawn as written: no count of those CP866
    // has no place for.
    const std::string conversion =
        ConversionNote(!(printerOpen ? PrinterDestination().drawsUnicode : RunDrawsUnicode));
    if (!conversion.empty()) Report(shown + ": " + Cp866ToUtf8(conversion));
    if (Document.LongLines != 0) Report(shown + ": " + Cp866ToUtf8(LongLinesNote()));
    if (Document.CutAtPageLimit && !req.ranged) {
        Report(shown + ": текст длиннее " + std::to_string(MaxPages) +
               " страниц, напечатать его целиком нельзя; задайте страницы в пределах первых " +
               std::to_string(MaxPages) + ", например --print=1-" + std::to_string(MaxPages));
        return BatchError;
    }
    if (Document.PageCount == 0) {
        Report(shown + ": в тексте нет ни одной страницы");
        return BatchError;
    }

    const PrintUnit unit = req.kind == BatchKind::Booklets ? PrintUnit::Booklets : PrintUnit::Pages;
    // Counted by the run's options: the port, which keeps them for the
    // print, is not open yet.
    const std::uint16_t count = unit == PrintUnit::Booklets
                                    ? BookletCount(Document.PageCount, BookletSizeOf(run.printing))
                                    : UnitCount(unit);
    std::uint16_t first = 1, last = count;
    if (req.ranged) {
        if (req.last > count) {
            const bool pages = unit == PrintUnit::Pages;
            // The command line is right; the text is shorter than it thought.
            Report(shown + (pages ? ": нет страниц " : ": нет тетрадей ") + RangeText(req) +
                   (pages ? " (всего страниц " : " (всего тетрадей ") + std::to_string(count) +
                   ")");
            return BatchError;
        }
        first = req.first;
        last = req.last;
    }

    // Set up only now: a bad command line or a missing text leaves an
    // existing output file as it was.
    if (!printerOpen) {
        PrinterOpenAtStartUp(run.printer, run.printing);
        printerOpen = true;
        // The paper the system names, where the program has no sheet for
        // it, is told before a PDF is drawn on A4 instead.
        const std::string paper = SystemPaperNotTaken(run.printing);
        if (!paper.empty() && !PrinterTakesPaper())
            Report("бумага " + ShownArgument(paper) +
                   " из настроек системы (PAPERSIZE, /etc/papersize) программе не известна: "
                   "печать на A4; --paper= берёт a4, a5, letter или legal");
    }
    const bool done = PrintUnits(unit, first, last);
    ClearProgress();
    // A signal that stopped the printer's wait ends the run as a signal does,
    // not as a printer that failed.
    CheckPendingStop();
    const bool commandOk = PrinterEndCommand();
    CheckPendingStop(); // a signal that cut a queue's submit short
    if (LastRunPrinterFailed() || !commandOk) {
        ReportPrinterNotReady();
        return BatchPrinterFailed;
    }
    if (ErrorShown || !done) return BatchError;
    // What the paper shows otherwise than the text has it, said plainly.
    const std::string notes = LeftOutNotes();
    for (std::size_t at = 0; at < notes.size();) {
        const std::size_t end = std::min(notes.find('\n', at), notes.size());
        Report(shown + ": " + notes.substr(at, end - at));
        at = end + 1;
    }
    ReportWhereItWent();
    return BatchPrinted;
}

} // namespace

bool ParseBatchWhat(const std::string &what, BatchRequest &out) {
    BatchRequest r;
    if (what == "all") {
        r.kind = BatchKind::All;
    } else if (what == "booklets") {
        r.kind = BatchKind::Booklets;
    } else if (what.rfind("booklets:", 0) == 0) {
        r.kind = BatchKind::Booklets;
        if (!ParseRange(what.substr(9), r)) return false;
    } else {
        r.kind = BatchKind::Pages;
        if (!ParseRange(what, r)) return false;
    }
    out = r;
    return true;
}

bool StartBatchPrint(const RunOptions &run, BatchRequest &req) {
    if (!ParseBatchWhat(run.print, req)) {
        const bool pages = !run.print.empty() && run.print[0] >= '0' && run.print[0] <= '9';
        const bool booklets = run.print.rfind("booklets:", 0) == 0;
        ReportWithUsage((pages      ? "неверный диапазон страниц: "
                         : booklets ? "неверный диапазон тетрадей: "
                                    : "неверное задание печати: ") +
                        ShownArgument(run.print));
        return false;
    }
    if (run.texts.empty()) {
        ReportWithUsage("не задан файл текста");
        return false;
    }
    ShowProgress = isatty(STDERR_FILENO) == 1;
    ErrorShown = false;
    Booklet.clear();
    UseOperator(&Batch);
    // Its end frees nothing that outlives it.
    EndWithoutTeardown();
    // A PDF's renderer opens its font libraries while the program starts up
    // and reads the text.
    RunDrawsUnicode = PrinterGetReady(run.printer);
    return true;
}

int PrintEachText(const RunOptions &run, const BatchRequest &req) {
    if (ErrorShown) return BatchError; // the settings file could not be used
    bool printerOpen = false;
    int worst = BatchPrinted;
    std::vector<std::string> paths;
    for (const LoadedText &text : run.texts)
        paths.push_back(text.Path);
    ProtectRunTexts(paths);
    for (const LoadedText &text : run.texts)
        worst = std::max(worst, PrintText(text, req, run, printerOpen));
    // A file is closed only now: a failure there is the printer's too.
    const bool closed = PrinterClose();
    CheckPendingStop(); // a signal that cut the last wait short
    if (!closed && worst == BatchPrinted) {
        ReportPrinterNotReady();
        worst = BatchPrinterFailed;
    }
    return worst;
}

void EndBatchReport() {
    ClearProgress();
}
