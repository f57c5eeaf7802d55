// Questions to the terminal that are answered on its input, with the bytes
// that are keys kept for the keyboard.
#pragma once
#include <functional>
#include <string>

// Sends question and reads the answers until take (given what was read so
// far, from which it removes the answers it took) says they are complete, or
// timeoutMs have passed. Keys typed meanwhile go to the keyboard; an answer
// that comes later is swallowed there as an unknown sequence. Questions end
// with the device-attributes question (Esc [ c), which every terminal
// answers, so that its answer tells that the others will not come.
bool AskTerminal(const std::string &question, int timeoutMs,
                 const std::function<bool(std::string &)> &take);
