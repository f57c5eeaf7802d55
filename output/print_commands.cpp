#include "output/print_commands.h"

#include <string>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/page_counts.h"
#include "output/destination_chooser.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/left_out.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#include "session/messages.h"
#include "session/operator.h"
#include "session/window_set.h"
#include "ui/backend.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {

constexpr std::uint8_t PromptAttr = 0x70; // black on light grey
constexpr std::uint8_t FieldAttr = 0x30;  // black on cyan
constexpr std::uint8_t BookletAttr = 0x2F;
constexpr int FieldWidth = 3;

// The toolkit's editor takes any value when both ends of its range are
// equal; the range must hold all the same, so a refused value is answered
// with the bell and edited again.
bool EditInRange(int row, int col, std::uint16_t min, std::uint16_t max, std::uint16_t &value) {
    for (;;) {
        bool escaped = false;
        EditNumber(std::string(), row, col, FieldWidth, PromptAttr, FieldAttr, min, max, escaped,
                   value);
        if (escaped) return false;
        if (value >= min && value <= max) return true;
        Beep();
    }
}

struct RangeTexts {
    const char *countLabel; // UTF-8, before the triangle and the count
    const char *firstLabel;
    int firstCol;
    const char *lastLabel;
    int lastCol;
};

// Asks for first and last in PromptWindow; false on Esc in either field.
bool AskRange(const RangeTexts &t, std::uint16_t count, std::uint16_t &first, std::uint16_t &last) {
    ShowWindowNoCursor(PromptWindow);
    WriteInWindow(CenterText(Utf8ToCp866(t.countLabel) + '\x10' + ' ' + NumberToText(count), 35), 2,
                  1, PromptAttr);
    WriteInWindow(Utf8ToCp866(t.firstLabel), 4, 3, PromptAttr);
    first = 1;
    bool ok = EditInRange(4, t.firstCol, 1, count, first);
    if (ok) {
        WriteInWindow(Utf8ToCp866(t.lastLabel), 5, 3, PromptAttr);
        last = count;
        ok = EditInRange(5, t.lastCol, first, count, last);
    }
    PromptWindow = HideTopWindow();
    return ok;
}

bool EndGivenUp = false;

// Esc ends the wait for a spooler or a scheduler at once; any other key is
// swallowed, as while a side prints.
bool EscGivesUpTheEnd() {
    if (!KeyReady() || ReadKeyCode() != Key::Esc) return false;
    EndGivenUp = true;
    return true;
}

// A pipe's command ends with the print command; one that failed after a
// complete print is reported, as the printer would be, unless the operator
// gave its wait up with Esc.
void EndPrintCommand(bool completed) {
    // The menu screen is shown before a spooler is waited for; a PDF is made
    // whole first, so that the file can be read as soon as the menu is back.
    if (!PrinterDestination().isPdfFile) PresentNow();
    EndGivenUp = false;
    SetPrinterWaitAbandon(EscGivesUpTheEnd);
    const bool ended = PrinterEndCommand(!completed);
    SetPrinterWaitAbandon(nullptr);
    if (!ended && completed && !EndGivenUp) PrinterNotReadyAskRetry();
}

} // namespace

bool PrintingAvailable() {
    return !Document.NoTextLoaded && Document.PageCount >= 1;
}

std::uint16_t UnitCount(PrintUnit unit) {
    return unit == PrintUnit::Booklets ? BookletCount(Document.PageCount, BookletSizeInUse())
                                       : Document.PageCount;
}

bool PrintUnits(PrintUnit unit, std::uint16_t first, std::uint16_t last) {
    ClearLeftOut();
    if (unit == PrintUnit::Pages) return PrintRun(first, last);
    return PrintBooklets(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last));
}

void PrintAllCommand() {
    if (!PrintingAvailable()) return;
    EndPrintCommand(PrintUnits(PrintUnit::Pages, 1, UnitCount(PrintUnit::Pages)));
}

namespace {

// The range of a text of one page or booklet is not asked for.
void PrintRangeCommand(PrintUnit unit) {
    static const RangeTexts pages = {"Всего страниц ─", "С какой страницы печатать  ", 29,
                                     "По какую страницу печатать ", 29};
    static const RangeTexts booklets = {"Всего тетрадей ─", "С какой тетради печатать ", 27,
                                        "По какую тетрадь печатать ", 28};
    if (!PrintingAvailable()) return;
    const std::uint16_t count = UnitCount(unit);
    std::uint16_t first = 1, last = count;
    if (count > 1 && !AskRange(unit == PrintUnit::Pages ? pages : booklets, count, first, last))
        return;
    EndPrintCommand(PrintUnits(unit, first, last));
}

} // namespace

void PrintPagesDialog() {
    PrintRangeCommand(PrintUnit::Pages);
}

void PrintBookletsDialog() {
    PrintRangeCommand(PrintUnit::Booklets);
}

BookletSize BookletSizeInUse() {
    return BookletSizeOf(PrinterOptions());
}

std::uint16_t BookletFirstPage(std::uint8_t m) {
    return BookletFirstPage(Document.PageCount, BookletSizeInUse(), m);
}

std::uint16_t BookletLastPage(std::uint8_t m) {
    return BookletLastPage(Document.PageCount, BookletSizeInUse(), m);
}

bool PrintBooklets(std::uint8_t first, std::uint8_t last) {
    ShowWindowNoCursor(BookletWindow);
    bool all = true;
    for (int m = first;; ++m) {
        const std::string line = "Печатается тетрадь "_cp + NumberToText(m);
        WriteInWindow(CenterText(line, 27), 2, 1, BookletAttr);
        ActiveOperator().showProgress(line);
        auto b = static_cast<std::uint8_t>(m);
        if (!PrintRun(BookletFirstPage(b), BookletLastPage(b), m != first)) {
            all = false;
            break;
        }
        if (m >= last) break;
    }
    BookletWindow = HideTopWindow();
    ActiveOperator().showProgress(std::string());
    return all;
}
