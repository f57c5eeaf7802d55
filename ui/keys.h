// 16-bit BIOS key codes by name: scan code in the high byte, character in the
// low byte. Every code is read from the key table.
#pragma once
#include <cstdint>

#include "ui/key_table.h"

namespace Key {
constexpr std::uint16_t Enter = BiosKeyNamed("Enter").normal, Esc = BiosKeyNamed("Esc").normal,
                        Tab = BiosKeyNamed("Tab").normal, ShiftTab = BiosKeyNamed("Tab").shift,
                        Space = BiosKeyNamed("Space").normal,
                        Backspace = BiosKeyNamed("Backspace").normal,
                        CtrlBackspace = BiosKeyNamed("Backspace").ctrl;
constexpr std::uint16_t Up = BiosKeyNamed("Up").normal, Down = BiosKeyNamed("Down").normal,
                        Left = BiosKeyNamed("Left").normal, Right = BiosKeyNamed("Right").normal,
                        Home = BiosKeyNamed("Home").normal, End = BiosKeyNamed("End").normal,
                        PgUp = BiosKeyNamed("PgUp").normal, PgDn = BiosKeyNamed("PgDn").normal,
                        Ins = BiosKeyNamed("Ins").normal, Del = BiosKeyNamed("Del").normal;
constexpr std::uint16_t CtrlUp = BiosKeyNamed("Up").ctrl, CtrlDown = BiosKeyNamed("Down").ctrl,
                        CtrlLeft = BiosKeyNamed("Left").ctrl,
                        CtrlRight = BiosKeyNamed("Right").ctrl,
                        CtrlHome = BiosKeyNamed("Home").ctrl, CtrlEnd = BiosKeyNamed("End").ctrl,
                        CtrlPgUp = BiosKeyNamed("PgUp").ctrl, CtrlPgDn = BiosKeyNamed("PgDn").ctrl,
                        CtrlIns = BiosKeyNamed("Ins").ctrl, CtrlDel = BiosKeyNamed("Del").ctrl;
constexpr std::uint16_t F1 = BiosKeyNamed("F1").normal, F2 = BiosKeyNamed("F2").normal,
                        F3 = BiosKeyNamed("F3").normal, F4 = BiosKeyNamed("F4").normal,
                        F5 = BiosKeyNamed("F5").normal, F6 = BiosKeyNamed("F6").normal,
                        F7 = BiosKeyNamed("F7").normal, F8 = BiosKeyNamed("F8").normal,
                        F9 = BiosKeyNamed("F9").normal, F10 = BiosKeyNamed("F10").normal,
                        F11 = BiosKeyNamed("F11").normal, F12 = BiosKeyNamed("F12").normal;

constexpr std::uint8_t ScanOf(std::uint16_t code) {
    return static_cast<std::uint8_t>(code >> 8);
}
constexpr std::uint8_t CharOf(std::uint16_t code) {
    return static_cast<std::uint8_t>(code & 0xFF);
}

// Ctrl-A..Ctrl-Z (either case): the letter key's code with the control
// character; 0 for anything else.
constexpr std::uint16_t Ctrl(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    const char name[2] = {letter, 0};
    return BiosKeyNamed(name).ctrl;
}

// A CP866 character with the scan code of the key that types it (US layout
// for ASCII, ЙЦУКЕН for the Cyrillic letters). Anything else (box drawing,
// signs) has no key of its own: it comes as the character alone, as when
// typed with Alt and the keypad.
std::uint16_t Char(std::uint8_t cp866);
} // namespace Key
