/*
 * Builds one list of print targets, runs it in a window, and passes what was picked to the printer
 * port. ChooseDestination asks the scheduler for its queues, has ChooserEntries turn them and the
 * devices into rows, and loops on keys until a target is taken or Esc is pressed. A picked target
 * goes through Choose, which records it in the shared PrintChoices and opens the port. The options
 * row opens PrintChoicesDialog over the same window; it edits PrintChoices in place and puts the
 * old record back on Esc. PrinterNotReadyAskRetry leads here from a failed print.
 */
#include "output/destination_chooser.h"

#include <algorithm>
#include <glob.h>
#include <sys/stat.h>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "output/destinations/destination.h"
#include "output/job/print_choices.h"
#include "output/job/print_options.h"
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

// Null until another part sets it. ChooseDestination tests it before the call; PrintChoicesDialog
// run on its own does not call it.
void (*PrintChoicesChangedHook)() = nullptr;

namespace {

// The window's inner area (ChooserWindow: (16,5)-(64,20)).
constexpr int Left = 17, Top = 6, Width = 47, ListRows = 12, HintRow = Top + 13;
constexpr std::uint8_t EntryAttr = 0x3F, HighlightAttr = 0x0F, HintAttr = 0x3E, FieldAttr = 0x0F;
// The scheduler is asked this long at most before the list shows without it.
constexpr int QueuesLimitMs = 3000;

// Stopped wins over printing when both are set. The scheduler's message is added only when the
// queue cannot take or print a job, so a ready queue's line stays short.
std::string QueueState(const CupsQueueState &q) {
    std::string s = q.stopped ? "остановлена" : q.printing ? "печатает" : "готова";
    if (!q.accepting) s += ", не принимает заданий";
    if ((q.stopped || !q.accepting) && !q.message.empty()) s += ": " + q.message;
    return s;
}

// Converted before it is cut: in CP866 one byte is one column, while a cut in UTF-8 could split a
// letter.
std::string Line(const std::string &utf8) {
    return Cut(" " + Utf8ToCp866(utf8), Width);
}

// The entry's line at its row, highlighted or not, blank to the right edge.
void DrawEntry(const ChooserEntry &e, int row, bool highlighted) {
    WriteAt(PadRight(e.line, Width), row, Left, highlighted ? HighlightAttr : EntryAttr);
}

void DrawHint(const std::string &utf8) {
    WriteAt(PadRight(Cut(" " + Utf8ToCp866(utf8), Width), Width), HintRow, Left, HintAttr);
}

// Rows past the last entry are blanked too, because the options dialog draws in the same rows and
// would otherwise show through a short list.
void DrawList(const std::vector<ChooserEntry> &entries, int first, int current) {
    for (int r = 0; r < ListRows; ++r) {
        const int i = first + r;
        if (i < static_cast<int>(entries.size()))
            DrawEntry(entries[static_cast<std::size_t>(i)], Top + r, i == current);
        else
            WriteAt(std::string(Width, ' '), Top + r, Left, EntryAttr);
    }
}

// The chooser's editors are placed on the screen's rows and columns, as its
// lines are, whatever way the modes dialog left the editors to count them.
struct ScreenEditing {
    // Initialised before the constructor's body runs, so it holds the caller's setting and not the
    // false set there.
    bool was = EditWindowRelative;
    ScreenEditing() { EditWindowRelative = false; }
    ~ScreenEditing() { EditWindowRelative = was; }
    ScreenEditing(const ScreenEditing &) = delete;
    ScreenEditing &operator=(const ScreenEditing &) = delete;
};

// The PDF's name: the offered one edited on the hint row; a name without
// .pdf gets it. Empty after Esc or for an empty name.
std::string AskPdfName() {
    const std::string prompt = " PDF: "_cp;
    std::string name = Utf8ToCp866(OfferedPdfName());
    bool escaped = false;
    WriteAt(std::string(Width, ' '), HintRow, Left, HintAttr);
    const ScreenEditing onScreen;
    // The prompt takes 6 columns and one is left free, so the field is 47 - 6 - 1 = 40 wide.
    EditString(prompt, HintRow, Left, Width - static_cast<int>(prompt.size()) - 1, HintAttr,
               FieldAttr, HintAttr, escaped, name);
    HideCursor();
    name = TrimRight(name);
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);
    if (escaped || name.empty()) return std::string();
    std::string host = Cp866ToUtf8(name);
    // The destination parser itself is asked, not the name's ending, so this test and the later
    // opening agree on what counts as a PDF file.
    if (!ParseDestination(host).record->isPdfFile) host += ".pdf";
    return host;
}

// Where the current destination is in the list, else the first entry.
int CurrentIndex(const std::vector<ChooserEntry> &entries) {
    // Both the shown and the plain text of the destination are compared. Entries with an empty
    // dest (PDF and options) are passed over, so an empty destination cannot match them.
    const std::string &now = PrinterDestinationShown();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].dest.empty() &&
            (entries[i].dest == now || entries[i].dest == PrinterDestinationText()))
            return static_cast<int>(i);
    // A PDF destination has a file name that no entry carries, so its entry is found by kind.
    if (PrinterDestination().isPdfFile)
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == ChooserEntryKind::Pdf) return static_cast<int>(i);
    return 0;
}

// Opened at once with the options in force; the hook, where there is one,
// opens it again with the choices read as the command line reads them.
void Choose(const std::string &dest) {
    PrintChoices.printer = dest;
    const PrintOptionsRec options = PrinterOptions();
    PrinterOpenAtStartUp(dest, options);
}

// Steps a field's word: "" (the command line's own), then each word.
std::string StepWord(const PrintChoiceField &f, const std::string &now, int step) {
    // One more than the words, for the "" at position 0. A value that is not among the words also
    // counts as position 0.
    const int n = static_cast<int>(f.words.size()) + 1;
    int at = 0;
    for (int i = 0; i < n - 1; ++i)
        if (now == f.words[static_cast<std::size_t>(i)]) at = i + 1;
    // The remainder of a negative number is negative in C++, hence the second + n. With three
    // words n is 4: stepping -1 from "" gives -1, then 3, the last word; stepping +1 from there
    // gives 0, "" again.
    at = ((at + step) % n + n) % n;
    return at == 0 ? std::string() : std::string(f.words[static_cast<std::size_t>(at - 1)]);
}

} // namespace

std::vector<ChooserEntry> ChooserEntries(const std::vector<CupsQueueState> &queues,
                                         const std::string &defaultName,
                                         const std::vector<std::string> &devices) {
    std::vector<ChooserEntry> entries;
    std::vector<CupsQueueState> sorted = queues;
    // Sorts a copy, by the bytes of the full destination name; entries with equal names keep the
    // scheduler's order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CupsQueueState &a, const CupsQueueState &b) {
                         return CupsDestName(a) < CupsDestName(b);
                     });
    for (const CupsQueueState &q : sorted) {
        const std::string name = CupsDestName(q);
        // A queue without a make and model is taken as raw. Its entry for a queue lp1 becomes
        // cups:lp1:raw, so the port opens it for plain bytes and not for a PDF.
        const bool raw = q.makeAndModel.empty();
        // The name first, so that a long reason is what the line's end cuts.
        std::string text = name;
        if (raw) text += " (raw)";
        if (name == defaultName) text += " (по умолчанию)";
        text += "  " + QueueState(q);
        entries.push_back(
            {ChooserEntryKind::Queue, "cups:" + name + (raw ? ":raw" : ""), Line(text)});
    }
    for (const std::string &d : devices)
        entries.push_back({ChooserEntryKind::Device, d, Line(d)});
    // These two are added whatever was found, so the list is never empty and the chooser can
    // safely take remainders by its size.
    entries.push_back({ChooserEntryKind::Pdf, std::string(), Line("PDF-файл")});
    entries.push_back({ChooserEntryKind::Options, std::string(), Line("Параметры печати")});
    return entries;
}

std::vector<std::string> PrinterDevices() {
    std::vector<std::string> found;
    for (const char *pattern : {"/dev/lp*", "/dev/usb/lp*"}) {
        glob_t g;
        // glob sorts the matches of each pattern, so the /dev/lp* names come first, then the USB
        // ones. A pattern without matches gives a nonzero result and adds nothing.
        if (glob(pattern, 0, nullptr, &g) == 0)
            for (std::size_t i = 0; i < g.gl_pathc; ++i) {
                struct stat st;
                // stat follows links, so a link to a character device is listed as well.
                if (stat(g.gl_pathv[i], &st) == 0 && S_ISCHR(st.st_mode))
                    found.emplace_back(g.gl_pathv[i]);
            }
        globfree(&g);
    }
    return found;
}

std::string OfferedPdfName() {
    std::string name = FileNameOf(Document.NoTextLoaded ? std::string() : Document.Path);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: a.b.txt is offered as a.b.pdf. A dot in first place is part of
    // the name, so .notes becomes .notes.pdf.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return (name.empty() ? std::string("pfbk") : name) + ".pdf";
}

bool PrinterNotReadyAskRetry() {
    ErrorSubject subject;
    subject.file = PrinterDestinationShown();
    subject.why = PrinterLastReason();
    subject.printer = true;
    const std::uint16_t key = ActiveOperator().reportError("Принтер не готов к печати"_cp, subject);
    if (key == Key::F2) {
        // The result is not looked at: this print is given up even when the chooser is left
        // without a choice.
        ChooseDestination();
        return false;
    }
    return key != Key::Esc;
}

bool ChooseDestination() {
    std::vector<CupsQueueState> queues;
    std::string defaultName, reason;
    // A scheduler that does not answer soon leaves the list without queues;
    // a key given it up at once.
    SetPrinterWaitAbandon(KeyReady);
    // The reason is not shown here: after a failure the list still offers the devices, the PDF and
    // the options.
    if (!CupsQueues(queues, defaultName, reason, QueuesLimitMs)) queues.clear();
    // Taken off again at once, or a key typed during some later wait for the printer would end
    // that wait too.
    SetPrinterWaitAbandon(nullptr);
    const std::vector<ChooserEntry> entries = ChooserEntries(queues, defaultName, PrinterDevices());
    const int count = static_cast<int>(entries.size());
    int current = CurrentIndex(entries), first = 0;
    bool chosen = false;

    ShowWindowNoCursor(ChooserWindow);
    for (bool done = false; !done;) {
        // Scrolls just enough to keep the current row in view. With 12 rows, moving to entry 12
        // while first is 0 raises the lower bound to 1, so entries 1 to 12 show.
        first = std::clamp(first, std::max(0, current - ListRows + 1), current);
        DrawList(entries, first, current);
        DrawHint("Enter - выбрать; Esc - выход");
        const std::uint16_t key = ReadKeyCode();
        if (key == Key::Esc) {
            done = true;
        } else if (key == Key::Up || key == Key::Ctrl('E') || key == Key::Ctrl('W')) {
            // count is added first so that going up from entry 0 gives count - 1 and not a
            // negative index.
            current = (current + count - 1) % count;
        } else if (key == Key::Down || key == Key::Ctrl('X') || key == Key::Ctrl('Z')) {
            current = (current + 1) % count;
        } else if (key == Key::Home) {
            current = 0;
        } else if (key == Key::End) {
            current = count - 1;
        } else if (key == Key::PgUp) {
            current = std::max(0, current - ListRows);
        } else if (key == Key::PgDn) {
            current = std::min(count - 1, current + ListRows);
        } else if (key == Key::Enter) {
            const ChooserEntry &e = entries[static_cast<std::size_t>(current)];
            if (e.kind == ChooserEntryKind::Options) {
                // The dialog stands first in the || so that it runs even when chosen is already
                // true. The list stays open afterwards, and a later Esc still reports the kept
                // change.
                chosen = PrintChoicesDialog() || chosen;
            } else if (e.kind == ChooserEntryKind::Pdf) {
                // An empty name means the edit was dropped: the loop goes on and the list is shown
                // again.
                if (const std::string pdf = AskPdfName(); !pdf.empty()) {
                    Choose(pdf);
                    chosen = done = true;
                }
            } else {
                Choose(e.dest);
                chosen = done = true;
            }
        }
    }
    if (TopWindow() == ChooserWindow) ChooserWindow = HideTopWindow();
    // Called once, after the window is gone, however many times the options were changed.
    if (chosen && PrintChoicesChangedHook) PrintChoicesChangedHook();
    return chosen;
}

bool PrintChoicesDialog() {
    // Drawn over the list, in the chooser's window: one row a field.
    const PrintChoicesRec before = PrintChoices;
    const int count = static_cast<int>(PrintChoiceFields.size());
    int current = 0;
    for (;;) {
        for (int r = 0; r < ListRows; ++r) {
            std::string text;
            if (r < count) {
                const PrintChoiceField &f = PrintChoiceFields[static_cast<std::size_t>(r)];
                const std::string v = PrintChoiceValue(PrintChoices, f.name);
                // Values start 24 columns in; the editor below uses the same offset, so the two
                // must change together.
                text =
                    PadRight(Line(f.label), 24) + Utf8ToCp866(v.empty() ? "(как при запуске)" : v);
            }
            WriteAt(PadRight(Cut(text, Width), Width), Top + r, Left,
                    r == current ? HighlightAttr : EntryAttr);
        }
        DrawHint("<- -> изменить; Enter - принять; Esc - отказ");
        const std::uint16_t key = ReadKeyCode();
        const PrintChoiceField &f = PrintChoiceFields[static_cast<std::size_t>(current)];
        if (key == Key::Esc) {
            // Edits went straight into PrintChoices, so the whole record is put back.
            PrintChoices = before;
            return false;
        }
        // Compared with the values at the start, so a change that was stepped back again counts as
        // none.
        if (key == Key::Enter) return PrintChoices.values != before.values;
        if (key == Key::Up) current = (current + count - 1) % count;
        if (key == Key::Down) current = (current + 1) % count;
        if (f.words.empty() && (key == Key::Right || Key::CharOf(key) == ' ')) {
            // A typed value, edited where it is shown; empty gives the
            // command line's own back.
            std::string v = Utf8ToCp866(PrintChoiceValue(PrintChoices, f.name));
            bool escaped = false;
            const int col = Left + 24;
            WriteAt(std::string(static_cast<std::size_t>(Width - 24), ' '), Top + current, col,
                    HighlightAttr);
            const ScreenEditing onScreen;
            // The field is 47 - 25 = 22 wide, which leaves the window's last column free.
            EditString(std::string(), Top + current, col, Width - 25, HighlightAttr, FieldAttr,
                       HighlightAttr, escaped, v);
            HideCursor();
            // A value its option would refuse is not taken: the old one stays.
            const std::string typed = Cp866ToUtf8(TrimRight(v));
            // Empty text skips the check, since it stands for no choice at all; after Esc nothing
            // is stored.
            if (!escaped && !typed.empty() && !PrintChoiceTakes(f, typed))
                Beep();
            else if (!escaped)
                SetPrintChoice(PrintChoices, f.name, typed);
        } else if (!f.words.empty() &&
                   (key == Key::Left || key == Key::Right || Key::CharOf(key) == ' ')) {
            // Stored at once, so the next pass of the loop draws the new word. Space steps forward
            // as Right does.
            SetPrintChoice(
                PrintChoices, f.name,
                StepWord(f, PrintChoiceValue(PrintChoices, f.name), key == Key::Left ? -1 : 1));
        }
    }
}
