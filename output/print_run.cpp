#include "output/print_run.h"

#include <algorithm>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_counts.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "output/escp/escp_interpreter.h"
#include "output/print_options.h"
#include "output/printer_port.h"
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

PrinterFailurePolicy Policy = PrinterFailurePolicy::AskOperator;
// Where there is no paper to handle, the program's own model of the printer
// draws the sheets (a PDF, a queue that takes one). It is told where each
// line's left page ends, which a left line longer than the line width moves,
// so that it can give each page a half of its own.
bool MarkHalves = false;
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

// The bytes of the side being printed, and where each of its writes ends
// when it goes out a line at a time: the set-up, every line, the end codes.
// They live for the run, so that no line costs an allocation.
std::string SideBytes;
std::size_t SideWriteEnds[PageSlotCount + 2];
int SideWrites = 0;

// The run's first side starts by setting up a printer of a named model, and
// so does every side that goes out as a job of its own: a printer used by
// another job in between, or switched off while the sheet was turned, must
// not print it in another line spacing.
void ComposeSide(bool firstSide) {
    SideBytes.clear();
    SideWrites = 0;
    const PrinterModel model = PrinterModelInUse();
    const bool ownJob = PrinterDestinationKind() == PrinterKind::CupsRaw;
    if ((firstSide || ownJob) && model != PrinterModel::Plain) {
        SideBytes += PrinterInitCodes.substr(0, 2);
        if (PrintOptions.table == EscpTable::Pc866) SideBytes += Pc866TableCodes;
        SideBytes += PrinterInitCodes.substr(2);
    }
    SideBytes += model == PrinterModel::TwentyFourPin ? PrinterSetupCodes24Pin : PrinterSetupCodes;
    SideBytes += LineEnd;
    SideWriteEnds[SideWrites++] = SideBytes.size();
    const int last = PageLines() + 4;
    for (int t = 1; t <= last; ++t) {
        AppendSheetLine(SideBytes, t);
        SideWriteEnds[SideWrites++] = SideBytes.size();
    }
    SideBytes += EndOfSideCodes;
    SideWriteEnds[SideWrites++] = SideBytes.size();
}

// The set-up codes open a side; a printer that does not take them is
// reported, and every key but Esc tries again. False when the run must stop.
bool PrinterNotReady() {
    if (Policy == PrinterFailurePolicy::StopRun) {
        PrinterFailed = true;
        return false;
    }
    return ErrorBox("Принтер не готов к печати"_cp) != Key::Esc;
}

// Between silent retries: false when there is no operator to retry for.
bool RetryAfterPause() {
    if (Policy == PrinterFailurePolicy::StopRun) {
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
    const std::string_view side(SideBytes);
    if (!SendRetrying(side.substr(0, SideWriteEnds[0]), true)) return false;
    if (PrinterTakesWholeSides()) return SendRetrying(side.substr(SideWriteEnds[0]), false);
    for (int w = 1; w < SideWrites; ++w) {
        const std::size_t from = SideWriteEnds[w - 1];
        if (!SendRetrying(side.substr(from, SideWriteEnds[w] - from), false)) return false;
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

// While a side goes out, a printer that makes no room gives way to a key, so
// that Esc stops a stalled print at once instead of after the printer's
// time-out.
bool SendSide(bool firstSide) {
    ComposeSide(firstSide);
    SetPrinterWaitAbandon(KeyReady);
    bool sent = false;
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

void AppendSheetLine(std::string &out, int slot) {
    // An underlined head goes between the printer's underline codes.
    static const LineMarks Underlined = {UnderlineOn, UnderlineOff};
    auto marks = [slot](int side) {
        return slot == HeadSlot() && HeadUnderlined[side] ? Underlined : LineMarks();
    };
    const std::size_t start = out.size();
    AppendOutputLine(out, slot, 0, false, marks(0));
    const std::size_t half = out.size();
    // Blanks and control bytes at the end of the right half go, except in
    // the head and foot slots: a head may end with ESC - 0, whose last byte
    // is 0x00.
    AppendOutputLine(out, slot, 1, slot != 1 && slot != PageLines() + 4, marks(1));
    if (out.size() - start > 255) out.resize(start + 255); // one ShortString
    if (MarkHalves) out.insert(std::min(half, out.size()), EscpHalfMark);
    out += LineEnd;
}

std::string SheetLine(int slot) {
    std::string line;
    AppendSheetLine(line, slot);
    return line;
}

bool PrintRun(std::uint16_t first, std::uint16_t last, bool sameCommand) {
    static bool asked = false; // the operator has said to print in this command
    if (!sameCommand) asked = false;
    PrinterFailed = false;
    if (first < 1 || last < first || last > Document.PageCount) return false;
    SheetRunState st{first, last, BlankPageCount(static_cast<std::uint16_t>(last - first + 1))};
    const int offset = Settings.NumberOffset;
    bool result = false;
    PrinterRecheckGuard();
    MarkHalves = !PrinterTakesPaper();

    ShowWindowNoCursor(PrintWindow);
    for (;;) {
        std::string label = Cut(PagesLabel + NumberToText(st.lowestPage + offset) + And +
                                    NumberToText(st.highestPage + st.blanksLeft + offset),
                                40);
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
        // No page of the range is left once this side is out.
        const bool lastSide = static_cast<int>(st.highestPage) <= static_cast<int>(st.lowestPage);
        if (!SendSide(st.lowestPage == first)) break;
        ++st.lowestPage;
        if (lastSide) {
            result = true;
            break;
        }
    }
    // The window goes only once a PDF is whole: what shows the menu again
    // (the window's implode among them) must find the file readable.
    if (!PrinterTakesPaper()) PrinterCompleteSoFar();
    MarkHalves = false;
    PrintWindow = HideTopWindow();
    return result;
}

void SetPrinterFailurePolicy(PrinterFailurePolicy p) {
    Policy = p;
}
bool LastRunPrinterFailed() {
    return PrinterFailed;
}
