#include "output/print_run.h"

#include "document/document_state.h"
#include "document/page_buffer.h"
#include "document/page_counts.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "output/printer_port.h"
#include "settings/settings.h"
#include "shell/messages.h"
#include "shell/window_set.h"
#include "ui/backend.h"
#include "ui/cp866.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/strings.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {

PrinterFailurePolicy Policy = PrinterFailurePolicy::AskOperator;
bool PrinterFailed = false;

constexpr std::uint8_t LabelAttr = 0x2F; // white on green
constexpr std::uint8_t HintAttr = 0x2E;  // yellow on green
constexpr int PrintWindowInner = 33;
const std::string PagesLabel = "Печатаются страницы "_cp;
const std::string And = " и "_cp;
const std::string PromptHint = "Enter - печать; Esc - выход"_cp;
const std::string PrintingHint = "Esc - выход"_cp;

// Waits for Enter or Esc at the prompt; true for Enter. An extended key's
// scan code is read with it, so that it is never taken for a character.
bool OperatorSaysPrint() {
    for (;;) {
        char c = ReadKeyChar();
        if (c == 0) {
            ReadKeyChar();
            continue;
        }
        if (c == 0x0D) return true;
        if (c == 0x1B) return false;
    }
}

// Esc waiting in the keyboard stops the side; any other key is swallowed.
bool EscPressed() {
    return KeyReady() && ReadKeyCode() == Key::Esc;
}

// Writes bytes, retrying silently until they go through. False when the
// run must stop: Esc, or a failure with no operator to retry for.
bool WriteRetrying(const std::string &bytes) {
    for (;;) {
        bool ok = PrinterWrite(bytes);
        if (EscPressed()) return false;
        if (ok) return true;
        if (Policy == PrinterFailurePolicy::StopRun) {
            PrinterFailed = true;
            return false;
        }
        PresentIfDue();
        DelayMs(PrinterRetryPauseMs);
    }
}

// The set-up codes open a side; a printer that does not take them is
// reported, and every key but Esc tries again.
bool SendSetup() {
    const std::string bytes = PrinterSetupCodes + LineEnd;
    while (!PrinterWrite(bytes)) {
        if (Policy == PrinterFailurePolicy::StopRun) {
            PrinterFailed = true;
            return false;
        }
        if (ErrorBox("Принтер не готов к печати"_cp) == Key::Esc) return false;
    }
    return true;
}

bool SendLines() {
    if (!SendSetup()) return false;
    const int last = PageLines() + 4;
    for (int t = 1; t <= last; ++t)
        if (!WriteRetrying(SheetLine(t))) return false;
    // A side is complete only once its sheet has been ejected.
    return WriteRetrying(EndOfSideCodes);
}

// While a side goes out, a printer that makes no room gives way to a key, so
// that Esc stops a stalled print at once instead of after the printer's
// time-out.
bool SendSide() {
    SetPrinterWaitAbandon(KeyReady);
    bool sent = SendLines();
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

std::string SheetLine(int slot) {
    std::string line = OutputLine(slot, 0);
    const std::string right = OutputLine(slot, 1);
    std::size_t n = right.size();
    // Blanks and control bytes at the end of the right half go, except in
    // the head and foot slots: a head may end with ESC - 0, whose last byte
    // is 0x00.
    if (slot != 1 && slot != PageLines() + 4)
        while (n > 0 && static_cast<std::uint8_t>(right[n - 1]) <= 0x20)
            --n;
    line.append(right, 0, n);
    if (line.size() > 255) line.resize(255); // one ShortString
    line += LineEnd;
    return line;
}

bool PrintRun(std::uint16_t first, std::uint16_t last) {
    PrinterFailed = false;
    if (first < 1 || last < first || last > Document.PageCount) return false;
    SheetRunState st{first, last, BlankPageCount(static_cast<std::uint16_t>(last - first + 1))};
    const int offset = Settings.NumberOffset;
    bool result = false;

    ShowWindowNoCursor(PrintWindow);
    for (;;) {
        std::string label = Cut(PagesLabel + NumberToText(st.lowestPage + offset) + And +
                                    NumberToText(st.highestPage + st.blanksLeft + offset),
                                40);
        PrepareSheetSide(st);
        FlushKeyboard();
        WriteInWindow(CenterText(label, PrintWindowInner), 2, 1, LabelAttr);
        WriteInWindow(CenterText(PromptHint, PrintWindowInner), 3, 1, HintAttr);
        if (!OperatorSaysPrint()) break;
        WriteInWindow(CenterText(PrintingHint, PrintWindowInner), 3, 1, HintAttr);
        // No page of the range is left once this side is out.
        const bool lastSide = static_cast<int>(st.highestPage) <= static_cast<int>(st.lowestPage);
        if (!SendSide()) break;
        ++st.lowestPage;
        if (lastSide) {
            result = true;
            break;
        }
    }
    PrintWindow = HideTopWindow();
    return result;
}

void SetPrinterFailurePolicy(PrinterFailurePolicy p) {
    Policy = p;
}
bool LastRunPrinterFailed() {
    return PrinterFailed;
}
