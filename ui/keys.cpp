/*
 * Finds the scan code for a CP866 character by searching the key table, first match winning;
 * control characters and 0x7F skip the search and keep scan code 0.
 */
#include "ui/keys.h"

#include "base/strings.h"

namespace Key {

std::uint16_t Char(std::uint8_t cp866) {
    std::uint8_t scan = 0;
    if (cp866 >= 0x20 && cp866 < 0x7F) {
        for (const BiosKey &k : BiosKeys)
            if (CharOf(k.normal) == cp866 || CharOf(k.shift) == cp866) {
                scan = k.scan;
                break;
            }
    } else if (cp866 >= 0x80) {
        // The search goes by capital, but the returned code keeps the case given.
        const auto capital = static_cast<std::uint8_t>(UpperCaseChar(static_cast<char>(cp866)));
        for (const BiosKey &k : BiosKeys)
            if (k.cyrillic != 0 && k.cyrillic == capital) {
                scan = k.scan;
                break;
            }
    }
    return static_cast<std::uint16_t>(scan << 8 | cp866);
}

} // namespace Key
