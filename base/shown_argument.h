// An argument from the command line or the environment as a message may
// show it: control characters (C0, DEL, C1) and bytes that are not UTF-8
// become \xHH, so a name can never move the cursor, set the terminal's
// title or start an escape sequence on the user's screen.
#pragma once
#include <string>

std::string ShownArgument(const std::string &text);
