// Commands run through /bin/sh by the tests: the poppler and qpdf tools
// that read PDFs back, the program itself, tmux.
#pragma once
#include <string>

// What the command wrote to its standard output. status, when given, gets
// its exit code, or -1 when it did not exit by itself.
std::string ShellOutput(const std::string &command, int *status = nullptr);
