// Standard error while the program's screen is up: whatever the program's
// libraries (SDL, X, fontconfig, CUPS) or the commands it starts write there
// would land in the middle of the screen and scroll it. It goes to a log
// file instead, and back to the terminal when the screen ends.
#pragma once
#include <string>

// The log: $XDG_STATE_HOME/pfbk/messages.log, else
// ~/.local/state/pfbk/messages.log; empty when neither can be named.
std::string ErrorLogPath();
// Puts the log (or /dev/null, when it cannot be opened) on descriptor 2,
// after a line that names the run. The log is started afresh once it has
// grown past a megabyte.
void SendErrorsToLog();
// Gives descriptor 2 back as it was; nothing when it was not taken.
void SendErrorsBack();
