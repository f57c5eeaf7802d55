/*
 * Keeps each page side as a CP866 image with a Unicode layer over it. A slot without Unicode text
 * of its own is converted from its CP866 slot at every read, so the two cannot drift apart.
 */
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
    // Lengths and text may stay stale: while own is false, UnicodeSlot rewrites both before
    // returning them.
    std::memset(u.own, 0, sizeof u.own);
    u.marks = {};
}

std::string_view UnicodeSlot(int side, int slot) {
    UnicodePageBuffer &u = UnicodePageBuffers[side];
    const int k = slot - 1;
    if (!u.own[k]) {
        // Read from the CP866 slot each time: whoever changed that slot
        // (the running head, a test) changed this one too.
        const LineText &t = PageSlot(side, slot);
        // The length byte can hold up to 255, more than the slot's 106 characters.
        const std::size_t n = t.len > MaxLineChars ? MaxLineChars : t.len;
        u.len[k] = static_cast<std::uint16_t>(AppendCp866AsText(u.text[k], t.text, n));
    }
    return std::string_view(u.text[k], u.len[k]);
}

void SetUnicodeSlot(int side, int slot, std::string_view utf8) {
    UnicodePageBuffer &u = UnicodePageBuffers[side];
    const int k = slot - 1;
    // The limit counts bytes, not characters.
    const std::size_t n = utf8.size() > MaxUnicodeLineBytes ? MaxUnicodeLineBytes : utf8.size();
    std::memcpy(u.text[k], utf8.data(), n);
    u.len[k] = static_cast<std::uint16_t>(n);
    u.own[k] = true;
}

void ResetUnicodeSlot(int side, int slot) {
    UnicodePageBuffers[side].own[slot - 1] = false;
}
