// How windows are put on the screen and how failures are reported.
#pragma once
#include <cstdint>
#include <string>

#include "ui/window.h"

void ShowWindowNoCursor(Window w);
// The message in the red error window; waits for a key and gives its code.
std::uint16_t ErrorBox(const std::string &message);
// Start-up only: the message on the console, a key, then exit code 1. A
// detail (CP866), when given, is one more line under the message: the file
// and the system's reason, so that the user can mend the cause.
[[noreturn]] void FatalStop(const std::string &message, const std::string &detail = {});
