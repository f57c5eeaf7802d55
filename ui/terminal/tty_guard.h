// Keeps the terminal's own state safe: the modes it had at start-up, the
// bytes that leave the program's screen, the signals that end or disturb the
// program, and a pipe that wakes the key wait when one arrives.
#pragma once
#include <string>

// Saves the tty modes of fd (before anything changes them) and installs the
// signal handlers. False when the modes cannot be read.
bool TtyGuardStart(int fd);
// The bytes that leave the program's screen (end of the alternate screen,
// cursor shown and its shape reset, colours and attributes reset), written
// as they are by the crash handler. Given once the terminal is known.
void TtyGuardSetLeaveBytes(const std::string &bytes);
// Whether the crash handler must write the leave bytes (the program's screen
// is up).
void TtyGuardScreenActive(bool active);
// Puts back the modes saved at start.
void TtyGuardRestoreModes();
// Modes for reading single keys on the shell's screen: no echo, no line
// editing, Ctrl-C as a byte, output processed as usual.
void TtyGuardKeyReadModes();
// The read end of the wake pipe; becomes readable when a signal arrived.
int TtyGuardWakeFd();
void TtyGuardDrainWake();
// A window-size change since the last call.
bool TtyGuardTakeResize();
