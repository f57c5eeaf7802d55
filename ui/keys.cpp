// Scan codes of the keys that type each character: the US layout for ASCII,
// the Russian ЙЦУКЕН layout (same physical keys) for the Cyrillic letters.
#include "ui/keys.h"

namespace {

// Scan code of the key that types each ASCII character 0x20..0x7E, shifted
// or not.
constexpr std::uint8_t AsciiScan[0x7F - 0x20] = {
    // ' '   !     "     #     $     %     &     '
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, //
    // (     )     *     +     ,     -     .     /
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, //
    // 0..7
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, //
    // 8     9     :     ;     <     =     >     ?
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, //
    // @     A     B     C     D     E     F     G
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, //
    // H     I     J     K     L     M     N     O
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, //
    // P     Q     R     S     T     U     V     W
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, //
    // X     Y     Z     [     \     ]     ^     _
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, //
    // `     a     b     c     d     e     f     g
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, //
    // h     i     j     k     l     m     n     o
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, //
    // p     q     r     s     t     u     v     w
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, //
    // x     y     z     {     |     }     ~
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, //
};

// Scan codes of the 32 Cyrillic letters А..Я in CP866 order, on ЙЦУКЕН; the
// lower case letters sit on the same keys.
constexpr std::uint8_t CyrillicScan[32] = {
    // А     Б     В     Г     Д     Е     Ж     З
    0x21, 0x33, 0x20, 0x16, 0x26, 0x14, 0x27, 0x19, //
    // И     Й     К     Л     М     Н     О     П
    0x30, 0x10, 0x13, 0x25, 0x2F, 0x15, 0x24, 0x22, //
    // Р     С     Т     У     Ф     Х     Ц     Ч
    0x23, 0x2E, 0x31, 0x12, 0x1E, 0x1A, 0x11, 0x2D, //
    // Ш     Щ     Ъ     Ы     Ь     Э     Ю     Я
    0x17, 0x18, 0x1B, 0x1F, 0x32, 0x28, 0x34, 0x2C, //
};

constexpr std::uint8_t YoScan = 0x29; // Ё and ё share the key left of 1

} // namespace

namespace Key {

std::uint16_t Ctrl(char letter) {
    char up = letter;
    if (up >= 'a' && up <= 'z') up = static_cast<char>(up - 'a' + 'A');
    if (up < 'A' || up > 'Z') return 0;
    const std::uint8_t scan = AsciiScan[up - 0x20];
    return static_cast<std::uint16_t>(scan << 8 | (up - 'A' + 1));
}

std::uint16_t Char(std::uint8_t cp866) {
    std::uint8_t scan = 0;
    if (cp866 >= 0x20 && cp866 < 0x7F)
        scan = AsciiScan[cp866 - 0x20];
    else if (cp866 >= 0x80 && cp866 <= 0x9F)
        scan = CyrillicScan[cp866 - 0x80];
    else if (cp866 >= 0xA0 && cp866 <= 0xAF)
        scan = CyrillicScan[cp866 - 0xA0];
    else if (cp866 >= 0xE0 && cp866 <= 0xEF)
        scan = CyrillicScan[cp866 - 0xE0 + 16];
    else if (cp866 == 0xF0 || cp866 == 0xF1)
        scan = YoScan;
    // Anything else (box drawing, signs) has no key of its own: it comes as
    // the character alone, as when typed with Alt and the keypad.
    return static_cast<std::uint16_t>(scan << 8 | cp866);
}

} // namespace Key
