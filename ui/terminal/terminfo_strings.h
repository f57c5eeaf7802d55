// What the terminal's description says: the sequences its keys send, the
// strings that draw and leave the program's screen, its numbers and flags.
// The only file that reads terminfo.
#pragma once
#include <string>
#include <vector>

#include "ui/key_decoder.h"

// Opens the library that reads descriptions; false, with the reason in the
// program's words, when it cannot be opened.
bool TerminfoLibraryLoad(std::string &reason);
// Reads the description of the terminal named by TERM for fd. False when
// there is none (or no library to read it).
bool TerminfoLoad(int fd);
// A string capability without its padding marks; empty when absent.
std::string TerminfoString(const char *capName);
// A string capability with its parameters filled in; empty when absent.
std::string TerminfoParam(const char *capName, int p1, int p2 = 0, int p3 = 0, int p4 = 0);
// A number (-1 when absent) and a flag; an extended capability such as RGB
// may come as either.
int TerminfoNumber(const char *capName);
bool TerminfoFlag(const char *capName);
std::vector<KeySequence> TerminfoKeySequences();
// End of the alternate screen, attributes and colours reset, cursor shown in
// its usual shape: written as they are when the program dies.
std::string TerminfoLeaveBytes();
