#include "output/print_run.h"

#include <algorithm>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_counts.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "output/destination_chooser.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/left_out.h"
#include "output/printer_port.h"
#include "output/side_composer.h"
#include "session/messages.h"
#include "session/operator.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/backend.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {

bool PrinterFailed = false;

constexpr std::uint8_t LabelAttr = 0x2F; // white on green
constexpr std::uint8_t HintAttr = 0x2E;  // yellow on green
constexpr int PrintWindowInner = 33;
const std::string PagesLabel = "Печатаются страницы "_cp;
const std::string And = " и "_cp;
const std::string PromptHint = "Enter - печать; Esc - выход"_cp;
const std::string PrintingHint = "Esc - выход"_cp;

// Esc waiting in the keyboard stops the side; any other key is swallowed.
bool EscPressed() {
    return KeyReady() && ReadKeyCode() == Key::Esc;
}

// The side being printed, and its stream. They live for the run, so that
// no line costs an allocation.
SheetSide Side;
SideStream Stream;

// The set-up codes open a side; a printer that does not take them is
// reported, and every key but Esc tries again. False when the run must stop.
bool PrinterNotReady() {
    if (ActiveOperator().printerFailure == PrinterFailure::StopRun) {
        PrinterFailed = true;
        return false;
    }
    return PrinterNotReadyAskRetry();
}

// Between silent retries: false when there is no operator to retry for.
bool RetryAfterPause() {
    if (ActiveOperator().printerFailure == PrinterFailure::StopRun) {
        PrinterFailed = true;
        return false;
    }
    PresentIfDue();
    DelayMs(PrinterRetryPauseMs);
    return true;
}

// Writes bytes, retrying from the first byte that did not go out. The
// set-up codes of a side are asked for again by the operator; anything
// after them is written again silently, Esc seen after every write.
bool SendRetrying(std::string_view bytes, bool setup) {
    std::size_t done = 0;
    for (;;) {
        const bool ok = PrinterWriteFrom(bytes, done);
        if (setup) {
            if (ok) return true;
            if (!PrinterNotReady()) return false;
            continue;
        }
        if (EscPressed()) return false;
        if (ok) return true;
        if (!RetryAfterPause()) return false;
    }
}

// The set-up codes go first, on their own, so that a printer that is not
// ready is told apart from one that is slow. Then a device takes one write
// per line, so that a printer that runs out of paper stops within a line;
// anything else takes the rest of the side in one write.
bool SendLines() {
    const std::string_view side(Stream.bytes);
    if (!SendRetrying(side.substr(0, Stream.writeEnds[0]), true)) return false;
    if (PrinterTakesWholeSides()) return SendRetrying(side.substr(Stream.writeEnds[0]), false);
    for (int w = 1; w < Stream.writes; ++w) {
        const std::size_t from = Stream.writeEnds[w - 1];
        if (!SendRetrying(side.substr(from, Stream.writeEnds[w] - from), false)) return false;
    }
    return true;
}

const std::string WaitingHint = "Идёт печать стороны; Esc - выход"_cp;

// Waits for what the destination makes of the side just sent; Interrupted
// and NotReady come back only as Esc (stopped) or a retry of the wait.
SideFate AwaitSide(bool &stopped) {
    for (bool hinted = false;;) {
        const SideFate fate = PrinterSideFate();
        if (fate == SideFate::Interrupted) {
            if ((stopped = EscPressed())) return fate;
        } else if (fate == SideFate::Printing) {
            // A queue prints the side before the sheet is turned: the window
            // says so while it waits.
            if (!hinted) WriteInWindow(CenterText(WaitingHint, PrintWindowInner), 3, 1, HintAttr);
            hinted = true;
            PresentIfDue();
        } else if (fate == SideFate::NotReady) {
            if ((stopped = !PrinterNotReady())) return fate;
        } else {
            return fate;
        }
    }
}

// What every side of a run shares where the program draws the sheets.
struct RunShape {
    std::uint16_t columns;
    std::uint8_t sheets;
};

// The run's widest line: the text's widest body line with its margin, or its
// widest head, whichever is wider (the head of the run's highest number has
// the most digits). Computed before the first side, so that no side of the
// run is set in another size.
RunShape ShapeOfRun(std::uint16_t first, std::uint16_t last) {
    std::size_t columns = Document.WidestLine + (Document.WidestLine ? Settings.LeftMargin : 0);
    columns =
        std::max(columns, HeadColumns(static_cast<std::uint16_t>(Settings.NumberOffset + last)));
    if (columns == 0) columns = Settings.LineWidth;
    columns = std::min<std::size_t>(columns, MaxLineChars + Settings.LeftMargin);
    const int sheets = (last - first + 1 + 3) / 4;
    return RunShape{static_cast<std::uint16_t>(columns),
                    static_cast<std::uint8_t>(std::min(sheets, 255))};
}

// While a side goes out, a printer that makes no room gives way to a key, so
// that Esc stops a stalled print at once instead of after the printer's
// time-out.
// The side's pages are in the page buffers.
bool SendSide(const PageGeometry &g, const std::uint16_t (&pages)[2], bool firstSide,
              const RunShape &shape, int sideIndex) {
    ReadSheetSide(Side, g, PrinterDestination().drawsUnicode);
    Side.runColumns = shape.columns;
    Side.sheet = static_cast<std::uint8_t>(std::min(sideIndex / 2, 255));
    Side.sheets = shape.sheets;
    Side.pages[LeftPage] = pages[LeftPage];
    Side.pages[RightPage] = pages[RightPage];
    Side.firstOfRun = firstSide;
    // A raw queue's side is a job of its own.
    Side.ownJob = PrinterDestination().sideIsAJob;
    SetPrinterWaitAbandon(KeyReady);
    bool sent = false;
    if (PrinterTakesSides()) {
        // A destination that draws the side takes its record whole; one that
        // cannot is not ready, as a printer that refuses the set-up codes.
        while (!(sent = PrinterWriteSide(Side)))
            if (!PrinterNotReady()) break;
        SetPrinterWaitAbandon(nullptr);
        return sent;
    }
    SideComposerInUse().compose(Side, Stream);
    while (SendLines()) {
        // A command that failed to start, or died, has the side in its pipe:
        // it is reported now and sent again, not counted as printed.
        bool stopped = false;
        const SideFate fate = AwaitSide(stopped);
        if (stopped) break;
        if (fate == SideFate::Taken) {
            sent = true;
            break;
        }
        if (!PrinterNotReady()) break;
    }
    SetPrinterWaitAbandon(nullptr);
    return sent;
}

} // namespace

void PrepareSheetSide(SheetRunState &st) {
    const int parity = st.lowestPage & 1;
    FetchPage(static_cast<std::int16_t>(st.lowestPage), parity, true);
    if (st.blanksLeft > 0) {
        ClearPageBuffer(1 - parity);
        --st.blanksLeft;
    } else {
        FetchPage(static_cast<std::int16_t>(st.highestPage), 1 - parity, true);
        --st.highestPage;
    }
}

void ReadSheetSide(SheetSide &side, const PageGeometry &g, bool unicode) {
    side.geometry = g;
    for (int page : {LeftPage, RightPage}) {
        for (int t = 1; t <= g.slots; ++t) {
            SideLine &line = side.lines[page][t - 1];
            line.text.assign(HeldSlotText(t, page));
            // Assigned in place, so that the run's lines keep their room.
            if (unicode)
                line.utf8.assign(UnicodeSlot(page, t));
            else
                line.utf8.clear();
            line.margin = static_cast<std::uint8_t>(SlotMargin(g, t));
            line.underlined = t == g.headSlot && HeadUnderlined[page];
        }
    }
    side.pages[LeftPage] = side.pages[RightPage] = 0;
    side.firstOfRun = side.ownJob = false;
    side.runColumns = 0;
    side.sheet = 0;
    side.sheets = 1;
}

std::vector<int> SideOrder(int sides, DuplexMode duplex) {
    std::vector<int> order;
    if (duplex != DuplexMode::Manual) {
        for (int k = 0; k < sides; ++k)
            order.push_back(k);
        return order;
    }
    // The fronts of the sheets in their order, then their backs from the
    // last sheet's on, as the stack turned over gives them.
    for (int k = 0; k < sides; k += 2)
        order.push_back(k);
    for (int k = sides - 1 - sides % 2; k >= 1; k -= 2)
        order.push_back(k);
    return order;
}

SheetRunState SideState(std::uint16_t first, std::uint16_t last, int k) {
    const int blanks = BlankPageCount(static_cast<std::uint16_t>(last - first + 1));
    return SheetRunState{static_cast<std::uint16_t>(first + k),
                         static_cast<std::uint16_t>(last - std::max(0, k - blanks)),
                         static_cast<std::uint8_t>(std::max(0, blanks - k))};
}

namespace {

const std::string TurnLines[] = {
    "Лицевые стороны напечатаны."_cp,      "Переверните стопку оборотом вверх"_cp,
    "через короткий край и вложите её"_cp, "снова, не меняя порядка листов."_cp,
    "Enter - печатать обороты"_cp,         "Esc - выход"_cp};
const std::string TurnLabel =
    "Переверните стопку оборотом вверх и вложите её снова; Enter - печатать обороты"_cp;

// Between the two jobs of a manual duplex print: the fronts' job goes out
// whole, then the operator turns the stack. False when the run must stop.
bool TurnTheStack() {
    if (!PrinterEndJob()) {
        PrinterNotReady(); // the fronts' job is lost: the print is given up
        return false;
    }
    PrinterNameNextJob("обороты", ActiveOperator().printerFailure == PrinterFailure::StopRun);
    // A PDF file takes both halves one after the other: nobody turns it.
    if (PrinterDestination().isPdfFile) return true;
    // Without an operator a queue holds the backs' job; any other printer
    // gets them at once, which is told.
    if (ActiveOperator().printerFailure == PrinterFailure::StopRun && PrinterTakesPaper())
        TellOperator("обороты идут сразу за лицевыми сторонами: перевернуть стопку некому; "
                     "чтобы печатать их после, печатайте в очередь CUPS (cups:QUEUE)");
    ShowWindowNoCursor(PromptWindow);
    for (int i = 0; i < 6; ++i)
        WriteInWindow(CenterText(TurnLines[i], 36), i + 1, 1, i < 4 ? 0x70 : 0x7F);
    FlushKeyboard();
    const bool go = ActiveOperator().confirmSide(TurnLabel);
    PromptWindow = HideTopWindow();
    return go;
}

} // namespace

bool PrintRun(std::uint16_t first, std::uint16_t last, bool sameCommand) {
    static bool asked = false; // the operator has said to print in this command
    if (!sameCommand) asked = false;
    PrinterFailed = false;
    if (first < 1 || last < first || last > Document.PageCount) return false;
    const int offset = Settings.NumberOffset;
    bool result = false;
    const PageGeometry g = CurrentPageGeometry();
    PrinterRecheckGuard();
    const int count = last - first + 1;
    // A side of two blank pages is not printed (a text of one page).
    const int sides =
        std::min(count, (count + BlankPageCount(static_cast<std::uint16_t>(count))) / 2);
    const DuplexMode duplex = PrinterOptions().duplex;
    const std::vector<int> order = SideOrder(sides, duplex);
    PrinterNameNextJob(duplex == DuplexMode::Manual ? "лицевые стороны" : "", false);
    // The head is set within the run's widest line where the program draws
    // the sheets; a printer takes it in the line width, as it always has.
    SetHeadWidth(0);
    const RunShape shape = ShapeOfRun(first, last);
    if (!PrinterTakesPaper()) SetHeadWidth(shape.columns);

    ShowWindowNoCursor(PrintWindow);
    for (std::size_t n = 0; n < order.size(); ++n) {
        // The backs of a manual duplex print follow its fronts' job.
        if (duplex == DuplexMode::Manual && n > 0 && order[n] % 2 == 1 && order[n - 1] % 2 == 0) {
            // Its Enter says to print the backs.
            if (!TurnTheStack()) break;
        }
        SheetRunState st = SideState(first, last, order[n]);
        std::string label = Cut(PagesLabel + NumberToText(st.lowestPage + offset) + And +
                                    NumberToText(st.highestPage + st.blanksLeft + offset),
                                40);
        // The lowest page goes to the half its parity gives (odd right),
        // the other half takes a blank while blanks remain.
        std::uint16_t pages[2];
        pages[st.lowestPage & 1] = st.lowestPage;
        pages[1 - (st.lowestPage & 1)] = st.blanksLeft > 0 ? 0 : st.highestPage;
        PrepareSheetSide(st);
        // Without paper to handle, the sides after the first go at once; a
        // key typed meanwhile stays for the side, where Esc stops it.
        const bool ask = !asked || PrinterTakesPaper();
        if (ask) FlushKeyboard();
        WriteInWindow(CenterText(label, PrintWindowInner), 2, 1, LabelAttr);
        if (ask) {
            WriteInWindow(CenterText(PromptHint, PrintWindowInner), 3, 1, HintAttr);
            if (!ActiveOperator().confirmSide(label)) break;
            asked = true;
        }
        WriteInWindow(CenterText(PrintingHint, PrintWindowInner), 3, 1, HintAttr);
        PresentIfDue();
        // Each job starts as the run's first side does.
        const bool jobStart =
            n == 0 || (duplex == DuplexMode::Manual && order[n] % 2 == 1 && order[n - 1] % 2 == 0);
        if (!SendSide(g, pages, jobStart, shape, order[n])) break;
        CountSideLeftOut();
        if (n + 1 == order.size()) result = true;
    }
    // The backs' job goes out with the run, so that a next booklet's fronts
    // make a job of their own.
    if (result && duplex == DuplexMode::Manual && !PrinterEndJob()) {
        PrinterNotReady();
        result = false;
    }
    // The window goes only once a PDF is whole: what shows the menu again
    // (the window's implode among them) must find the file readable.
    if (!PrinterTakesPaper()) PrinterCompleteSoFar();
    SetHeadWidth(0);
    PrintWindow = HideTopWindow();
    return result;
}

bool LastRunPrinterFailed() {
    return PrinterFailed;
}
