// The console output stream, bound to the screen: text goes to the cursor in
// the current window and attribute, scrolling the window as needed.
#pragma once
#include <string>

// When set (after the program's screen has ended), console text goes here
// instead of into Video.
extern void (*ConsoleSink)(const std::string &cp866);

void ConsoleWrite(const std::string &cp866);
void ConsoleWriteLn(const std::string &cp866 = std::string());
