// How windows are put on the screen and how failures are reported.
#pragma once
#include <cstdint>
#include <string>

#include "base/reason_text.h"
#include "session/operator.h"
#include "ui/window.h"

void ShowWindowNoCursor(Window w);
// The message in the red error window; waits for a key and gives its code.
// Reported to the active operator, which at the screen is that window.
std::uint16_t ErrorBox(const std::string &message);
// The same for a failure about a file, which a report without the screen
// names: the file as the user named it, and the system's reason (errno).
std::uint16_t FileErrorBox(const std::string &message, const std::string &file, int reason = 0);
// Start-up only: the message on the console, a key, then exit code 1. A
// detail (CP866), when given, is one more line under the message: the file
// and the system's reason, so that the user can mend the cause.
[[noreturn]] void FatalStop(const std::string &message, const std::string &detail = {});

// A fatal stop about a file: the line under the message names it (control
// characters escaped) and gives the reason in the program's words; a run
// without the screen reports both on one line, as it does for error boxes.
[[noreturn]] void FileFatalStop(const std::string &message, const std::string &file, int reason);
