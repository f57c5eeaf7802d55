// What the terminal's description says, once ncurses has read it: the
// sequences its keys send and the strings that leave the program's screen.
#pragma once
#include <string>
#include <vector>

#include "ui/key_decoder.h"

// A string capability without its padding marks; empty when absent.
std::string TerminfoString(const char *capName);
std::vector<KeySequence> TerminfoKeySequences();
// End of the alternate screen, attributes and colours reset, cursor shown in
// its usual shape: written as they are when the program dies.
std::string TerminfoLeaveBytes();
