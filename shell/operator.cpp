#include "shell/operator.h"

#include "shell/messages.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace {

const OperatorRecord *Active = &ScreenOperator;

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

const OperatorRecord ScreenOperator = {ErrorBoxOnScreen, FatalStopOnConsole, EnterOrEsc,
                                       ShownByTheWindows};

void UseOperator(const OperatorRecord *op) {
    Active = op ? op : &ScreenOperator;
}

const OperatorRecord &ActiveOperator() {
    return *Active;
}
