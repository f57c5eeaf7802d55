#include "ui/terminal/device_attributes.h"

bool FindDeviceAttributesReply(const std::string &bytes, DeviceAttributesReply &reply) {
    for (std::size_t p = bytes.find("\x1b[?"); p != std::string::npos;
         p = bytes.find("\x1b[?", p + 1)) {
        std::size_t i = p + 3;
        int index = 0, value = 0;
        bool digits = false, sixel = false;
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9') {
                // Stops growing at six digits, so a long run of digits cannot overflow int.
                if (value < 100000) value = value * 10 + (c - '0');
                digits = true;
            } else if (c == ';' || c == 'c') {
                // The first number is the terminal's class, the rest attributes.
                if (index > 0 && digits && value == 4) sixel = true;
                ++index;
                value = 0;
                digits = false;
                if (c == 'c') break;
            } else {
                break;
            }
        }
        // "Esc [ ? 62 ; 4 c" gives sixel true and length 8; an unfinished answer leaves reply
        // untouched.
        if (i < bytes.size() && bytes[i] == 'c') {
            reply = {p, i + 1 - p, sixel};
            return true;
        }
    }
    return false;
}

bool DeviceAttributesReplyEnds(std::string &carried, const char *bytes, std::size_t n) {
    carried.append(bytes, n);
    DeviceAttributesReply reply{0, 0, false};
    if (FindDeviceAttributesReply(carried, reply)) {
        carried.clear();
        return true;
    }
    // Only what follows the last Esc can still begin an answer; an answer is
    // short, so a longer tail is no answer's start.
    constexpr std::size_t LongestStart = 64;
    const std::size_t esc = carried.rfind('\x1b');
    if (esc == std::string::npos || carried.size() - esc > LongestStart)
        carried.clear();
    else
        carried.erase(0, esc);
    return false;
}
