#include "session/screen_operator.h"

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

} // namespace

const OperatorRecord ScreenOperator = {ErrorBoxOnScreen,
                                       FatalStopOnConsole,
                                       EnterOrEsc,
                                       ShownByTheWindows,
                                       PrinterFailure::AskOperator,
                                       nullptr,
                                       nullptr,
                                       nullptr};
