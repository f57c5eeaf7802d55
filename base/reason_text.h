// Why the system refused something, in the program's words: every message
// that gives a reason takes it from here, so no reason reaches the user in
// the system's English.
#pragma once
#include <string>

// The reason for errno err, UTF-8: "нет такого файла". A code without words
// of its own is named by its number.
std::string ReasonText(int err);
