// Questions to the terminal that are answered on its input, with the bytes
// that are keys kept for the keyboard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Sends question and reads the answers until take (given what was read so
// far, from which it removes the answers it took) says they are complete, or
// timeoutMs have passed. Keys typed meanwhile go to the keyboard; an answer
// that comes later is swallowed there as an unknown sequence. Questions end
// with the device-attributes question (Esc [ c), which every terminal
// answers, so that its answer tells that the others will not come.
//
// A terminal that let a question go unanswered is asked nothing more (each
// question would cost its whole wait again), until an answer to the device
// attributes question is seen among its keys: it answers, only slowly.
bool AskTerminal(const std::string &question, int timeoutMs,
                 const std::function<bool(std::string &)> &take);
// Looks at bytes read as keys for a late answer to the device attributes.
void NoteTerminalInput(const std::uint8_t *bytes, std::size_t n);
