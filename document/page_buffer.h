// The two page images that pages are assembled, previewed and printed in.
// Side 0 is also the loader's working buffer. Slots are numbered from 1.
#pragma once
#include <cstdint>

#include "base/short_string.h"

using LineText = ShortString<106>; // one line slot of a page
static_assert(sizeof(LineText) == 107);

constexpr int PageSlotCount = 57;   // slots of a page buffer
constexpr int RecordLineCount = 55; // lines of a stored page
constexpr int MaxLineChars = 106;

struct PageBuffer {
    LineText slots[PageSlotCount];
};
static_assert(sizeof(PageBuffer) == 6099);

// The byte image of slots 1 to 55 of side 0 when the page is stored.
struct PageRecord {
    LineText entries[RecordLineCount];
};
static_assert(sizeof(PageRecord) == 5885);

// Side 0 and side 1 next to each other, in static storage.
extern PageBuffer PageBuffers[2];
// Whether the head line PutHeadLine left in that side is underlined; how
// that is printed or shown is up to the printer and the Page View.
extern bool HeadUnderlined[2];
// The slot of side 0 that the loader fills next.
extern std::uint8_t LineCursor;

inline LineText &PageSlot(int side, int slot) {
    return PageBuffers[side].slots[slot - 1];
}

// LineCursor := 1 and every slot of that side empty (all bytes zero), its
// head not underlined.
void ClearPageBuffer(int side);
