// The terminal back-end: Video (or the cell canvas) drawn by the terminal's
// description, keys decoded from the tty's bytes, the terminal put back as it
// was on every way out.
#pragma once
#include <string>

#include "base/crash_cleanup.h"

// Makes the terminal the active back-end. False when standard input and
// output are not a terminal or the terminal cannot be used; the reason has
// then been written to standard error and is kept for TerminalBackendFailure.
bool UseTerminalBackend();
const std::string &TerminalBackendFailure();

// Console text after the program's screen has ended: CP866 to UTF-8 on
// standard output, line ends and tabs kept as controls.
void TerminalWriteText(const std::string &cp866);
