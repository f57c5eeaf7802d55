// Keyboard reads by character and by 16-bit key code. Keys come from the
// active back-end; waiting for a key is when the screen is presented.
#pragma once
#include <cstdint>

bool KeyReady();
// A character; an extended key gives 0 and holds its scan code back for the
// next call. A pending Ctrl-Break ends the program with exit code 255.
char ReadKeyChar();
// The whole keystroke, scan code high and character low.
std::uint16_t ReadKeyCode();
// The same within timeoutMs: false when no key came (the screen is shown
// first, and a pending stop ends the program as above).
bool ReadKeyCodeWithin(int timeoutMs, std::uint16_t &code);
// Discards every keystroke waiting.
void FlushKeyboard();
