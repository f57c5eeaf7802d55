/*
 * Finds the first complete answer by trying each "Esc [ ?" in turn, and reports its place without
 * changing the bytes, so that the caller can cut it out.
 */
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
