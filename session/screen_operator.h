// The user at the screen: the red error window, the fatal text on the
// console, and Enter or Esc at the print window, whose windows tell the
// progress themselves. Everyone else reaches these through the active
// operator (session/operator.h) by ErrorBox and FatalStop.
#pragma once
#include <cstdint>
#include <string>

#include "session/operator.h"

std::uint16_t ErrorBoxOnScreen(const std::string &message, const ErrorSubject &subject);
// The warnings kept while a command ran (a font that is not installed, what
// a queue's driver does not take), each in the error window until a key.
void ShowKeptNotes();
void FatalStopOnConsole(const std::string &message, const std::string &detail,
                        const ErrorSubject &subject);
