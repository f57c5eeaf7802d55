// The two page images that pages are assembled, previewed and printed in.
// Side 0 is also the loader's working buffer. Slots are numbered from 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The same page in Unicode, slot for slot beside the CP866 image: the text
// as it is written (UTF-8), which the destinations that can show any script
// draw (the PDF, a queue's PDF job, the Page View). The CP866 slot holds the
// same line with stand-ins, so that both have the same lines and pages. A
// line's Unicode form takes at most 100 cells, like its CP866 form 100
// characters, and MaxUnicodeLineBytes bytes.
constexpr std::size_t MaxUnicodeLineBytes = 1024;

// What the CP866 form of a page prints as '?' that the text has as
// something else: characters CP866 has no place for, and control codes (a
// printer would obey them), each counted once.
struct PageQuestionMarks {
    std::uint16_t noPlace;
    std::uint16_t controls;
};

// The slots' flags and lengths lie together, apart from their bytes, so that
// clearing a page touches a few cache lines rather than 57 KB, and a slot's
// bytes are written only when its text is asked for.
struct UnicodePageBuffer {
    // False: the line is its CP866 slot read as the DOS screen shows it
    // (every line of a CP866 text, a plain Russian or English line, the
    // running head), and keeps no bytes of its own.
    bool own[PageSlotCount];
    std::uint16_t len[PageSlotCount];
    PageQuestionMarks marks; // of the body lines
    char text[PageSlotCount][MaxUnicodeLineBytes];
};
extern UnicodePageBuffer UnicodePageBuffers[2];

// The UTF-8 text of slot (1 to 57) of that side: a body line as written, or
// the running head, as FetchPage (or the loader) left it; the control codes
// of a text are the pictures the DOS screen showed for them (U+263A for
// 0x01, U+2302 for DEL). Valid until that slot or its CP866 slot changes.
std::string_view UnicodeSlot(int side, int slot);
// Gives the slot a Unicode form of its own (at most MaxUnicodeLineBytes).
void SetUnicodeSlot(int side, int slot, std::string_view utf8);
// The slot's Unicode form is its CP866 slot's again.
void ResetUnicodeSlot(int side, int slot);

// LineCursor := 1 and every slot of that side empty (all bytes zero), its
// head not underlined; its Unicode slots are the CP866 ones, no marks.
void ClearPageBuffer(int side);
