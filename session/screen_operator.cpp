#include "session/screen_operator.h"

#include <algorithm>
#include <vector>

#include "base/cp866.h"
#include "base/reason_text.h"
#include "base/shown_argument.h"
#include "base/strings.h"
#include "session/window_set.h"
#include "ui/backend.h"
#include "ui/console.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {

// A line of the box: a path keeps its end, where the file's name is.
std::string BoxLine(const std::string &utf8, bool keepEnd) {
    std::string s = Utf8ToCp866(utf8);
    if (s.size() > 40) s = keepEnd ? "..." + s.substr(s.size() - 37) : Cut(s, 37) + "...";
    return CenterText(s, 40);
}

} // namespace

std::uint16_t ErrorBoxOnScreen(const std::string &message, const ErrorSubject &subject) {
    // The box can only fail to show for lack of memory; then it must not
    // take down a window it did not put up.
    bool shown = ShowWindow(ErrorWindow);
    HideCursor();
    if (subject.printer) {
        // Where the print was going and why it did not, and what to do.
        const std::string why = subject.reason != 0 ? ReasonText(subject.reason) : subject.why;
        WriteAt(BoxLine(ShownArgument(subject.file), true), 11, 20, 0x4F);
        WriteAt(CenterText(message, 40), 12, 20, 0x4E);
        WriteAt(BoxLine(why, false), 13, 20, 0x4E);
        WriteAt(CenterText("Enter - ещё раз, F2 - принтер, Esc - нет"_cp, 40), 14, 20, 0x4E);
    } else {
        WriteAt(CenterText(message, 40), 12, 20, 0x4E);
        WriteAt(CenterText("Нажмите любую клавишу..."_cp, 40), 14, 20, 0x4E);
    }
    std::uint16_t key = ReadKeyCode(); // waits until a key is ready
    if (shown) ErrorWindow = HideTopWindow();
    return key;
}

void FatalStopOnConsole(const std::string &message, const std::string &detail,
                        const ErrorSubject &) {
    // Nothing is drawn yet: the message belongs on the screen the program
    // was started from.
    EndScreen();
    ConsoleWriteLn();
    ConsoleWriteLn(Cut(message + ". Нажмите любую клавишу для выхода в DOS."_cp, 255));
    if (!detail.empty()) ConsoleWriteLn(detail);
    ConsoleWriteLn();
    ReadKeyChar(); // waits until a key is ready
}

namespace {

// Waits for Enter or Esc at the prompt; true for Enter. An extended key's
// scan code is read with it, so that it is never taken for a character.
bool EnterOrEsc(const std::string &) {
    for (;;) {
        char c = ReadKeyChar();
        if (c == 0) {
            ReadKeyChar();
            continue;
        }
        if (c == Key::CharOf(Key::Enter)) return true;
        if (c == Key::CharOf(Key::Esc)) return false;
    }
}

// The windows of the print already show what is being printed.
void ShownByTheWindows(const std::string &) {}

// Warnings of the command under way, each once, in the order they came.
std::vector<std::string> kept;

void KeepNote(const std::string &utf8) {
    if (std::find(kept.begin(), kept.end(), utf8) == kept.end()) kept.push_back(utf8);
}

// A note in the box's three lines (of 39 cells, a blank on its left),
// broken between words; what does not fit ends in "...".
constexpr std::size_t NoteWidth = 39;
std::vector<std::string> NoteLines(const std::string &utf8) {
    constexpr std::size_t Width = NoteWidth, Lines = 3;
    const std::string s = Utf8ToCp866WithStandIns(utf8);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < s.size() && lines.size() < Lines) {
        while (at < s.size() && s[at] == ' ')
            ++at;
        std::size_t end = std::min(at + Width, s.size());
        if (end < s.size()) {
            const std::size_t blank = s.rfind(' ', end);
            if (blank != std::string::npos && blank > at) end = blank;
        }
        lines.push_back(s.substr(at, end - at));
        at = end;
    }
    while (at < s.size() && s[at] == ' ')
        ++at;
    if (at < s.size()) lines.back() = Cut(lines.back(), Width - 3) + "...";
    return lines;
}

} // namespace

void ShowKeptNotes() {
    const std::vector<std::string> notes = std::move(kept);
    kept.clear();
    for (const std::string &note : notes) {
        const bool shown = ShowWindow(NoteWindow);
        HideCursor();
        const std::vector<std::string> lines = NoteLines(note);
        for (std::size_t i = 0; i < lines.size(); ++i)
            WriteAt(PadRight(lines[i], NoteWidth), 11 + static_cast<int>(i), 21, 0x70);
        WriteAt(CenterText("Нажмите любую клавишу..."_cp, 40), 14, 20, 0x7F);
        // The whole keystroke closes it: an extended key's scan code must
        // not reach the menu as a key of its own.
        if (ReadKeyChar() == 0) ReadKeyChar();
        if (shown) NoteWindow = HideTopWindow();
    }
}

const OperatorRecord ScreenOperator = {ErrorBoxOnScreen,
                                       FatalStopOnConsole,
                                       EnterOrEsc,
                                       ShownByTheWindows,
                                       PrinterFailure::AskOperator,
                                       nullptr,
                                       KeepNote,
                                       nullptr,
                                       nullptr};
