// 16-bit BIOS key codes: scan code in the high byte, character in the low byte.
#pragma once
#include <cstdint>

namespace Key {
constexpr std::uint16_t Enter = 0x1C0D, Esc = 0x011B, Tab = 0x0F09, ShiftTab = 0x0F00,
                        Space = 0x3920, Backspace = 0x0E08, Up = 0x4800, Down = 0x5000,
                        Left = 0x4B00, Right = 0x4D00, Home = 0x4700, End = 0x4F00, PgUp = 0x4900,
                        PgDn = 0x5100, Ins = 0x5200, Del = 0x5300, CtrlHome = 0x7700,
                        CtrlEnd = 0x7500, CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlPgUp = 0x8400,
                        CtrlPgDn = 0x7600, F1 = 0x3B00, F10 = 0x4400;
// Ctrl-A..Ctrl-Z: the letter key's scan code with the control character.
std::uint16_t Ctrl(char letter);
// A printable CP866 character with the scan code of its key (US or ЙЦУКЕН layout).
std::uint16_t Char(std::uint8_t cp866);
} // namespace Key
