// The console output stream, bound to the screen: text goes to the cursor in
// the current window and attribute, scrolling the window as needed.
#pragma once
#include <string>

void ConsoleWrite(const std::string &cp866);
void ConsoleWriteLn(const std::string &cp866 = std::string());
