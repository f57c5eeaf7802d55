// Waiting for terminal input without busy loops: the tty and the signal
// wake-up pipe are watched together, so a signal ends any wait at once.
#pragma once
#include <cstddef>
#include <cstdint>

enum class TtyWait : std::uint8_t { Input, Timeout, Woken, HangUp };

// Waits up to timeoutMs (-1: no limit) for bytes from fd or a wake-up.
TtyWait TtyWaitInput(int fd, int timeoutMs);
// Waits up to ms for a wake-up only (a pause that a signal cuts short).
TtyWait TtyWaitWake(int ms);
// Reads what is waiting, without blocking: the byte count, 0 when nothing
// was there, -1 when the terminal has gone (end of file or an I/O error).
long TtyReadAvailable(int fd, std::uint8_t *buf, std::size_t size);
