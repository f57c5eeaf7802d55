#include "document/page_buffer.h"

#include <cstring>

#include "base/cp866.h"

PageBuffer PageBuffers[2];
bool HeadUnderlined[2] = {false, false};
std::uint8_t LineCursor = 1;
UnicodePageBuffer UnicodePageBuffers[2];

void ClearPageBuffer(int side) {
    LineCursor = 1;
    std::memset(&PageBuffers[side], 0, sizeof(PageBuffer));
    HeadUnderlined[side] = false;
    UnicodePageBuffer &u = UnicodePageBuffers[side];
    for (UnicodeLine &line : u.slots) {
        line.own = false;
        line.len = 0;
    }
    u.marks = {};
}

std::string_view UnicodeSlot(int side, int slot) {
    UnicodeLine &line = UnicodePageBuffers[side].slots[slot - 1];
    if (!line.own) {
        // Read from the CP866 slot each time: whoever changed that slot
        // (the running head, a test) changed this one too.
        const LineText &t = PageSlot(side, slot);
        const std::size_t n = t.len > MaxLineChars ? MaxLineChars : t.len;
        line.len = static_cast<std::uint16_t>(AppendCp866AsText(line.text, t.text, n));
    }
    return std::string_view(line.text, line.len);
}

void SetUnicodeSlot(int side, int slot, std::string_view utf8) {
    UnicodeLine &line = UnicodePageBuffers[side].slots[slot - 1];
    const std::size_t n = utf8.size() > MaxUnicodeLineBytes ? MaxUnicodeLineBytes : utf8.size();
    std::memcpy(line.text, utf8.data(), n);
    line.len = static_cast<std::uint16_t>(n);
    line.own = true;
}

void ResetUnicodeSlot(int side, int slot) {
    UnicodePageBuffers[side].slots[slot - 1].own = false;
}
