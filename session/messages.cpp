/*
 * Passes failures on to the active operator, with an ErrorSubject that stays empty unless a file
 * is concerned. The error boxes return the operator's key code, while both fatal stops go through
 * StopWith and end the program.
 */
#include "session/messages.h"

#include "base/cp866.h"
#include "base/halt.h"
#include "base/shown_argument.h"
#include "base/strings.h"
#include "session/window_set.h"
#include "ui/backend.h"
#include "ui/console.h"
#include "ui/keyboard.h"
#include "ui/text_output.h"

void ShowWindowNoCursor(Window w) {
    ShowWindow(w);
    HideCursor();
}

std::uint16_t ErrorBox(const std::string &message) {
    return ActiveOperator().reportError(message, ErrorSubject());
}

std::uint16_t FileErrorBox(const std::string &message, const std::string &file, int reason) {
    return ActiveOperator().reportError(message, ErrorSubject{file, reason, {}, false});
}

namespace {
[[noreturn]] void StopWith(const std::string &message, const std::string &detail,
                           const ErrorSubject &subject) {
    ActiveOperator().fatalStop(message, detail, subject);
    // The operator's fatalStop comes back once the message has been seen, so without this call the
    // [[noreturn]] promise would be broken.
    Halt(1);
}
} // namespace

void FatalStop(const std::string &message, const std::string &detail) {
    StopWith(message, detail, ErrorSubject());
}

void FileFatalStop(const std::string &message, const std::string &file, int reason) {
    StopWith(message, Utf8ToCp866(ShownArgument(file) + ": " + ReasonText(reason)),
             ErrorSubject{file, reason, {}, false});
}
