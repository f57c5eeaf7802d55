// One side of a sheet as the print run hands it to the printer language and
// to whatever draws sides itself: its two booklet pages, line by line, in
// CP866 and in Unicode, with what the stream must say around them. Nothing
// in it belongs to one printer language.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/page_buffer.h"
#include "document/page_geometry.h"

struct SideLine {
    std::string text;    // CP866, as the page holds it (at most 106 characters)
    std::string utf8;    // the same line in Unicode (UnicodeSlot); empty where the
                         // destination takes the CP866 stream alone
    std::uint8_t margin; // blank columns before the text (the left margin)
    bool underlined;     // the running head, printed underlined
};

enum : int { LeftPage = 0, RightPage = 1 };

struct SheetSide {
    PageGeometry geometry;
    // lines[page][slot - 1] for slots 1 to geometry.slots: the left page
    // (LeftPage) is printed first on every line, then the right one.
    SideLine lines[2][PageSlotCount];
    std::uint16_t pages[2]; // the pages' sequence numbers; 0 for a blank page
    bool firstOfRun;        // the first side of a print run
    bool ownJob;            // goes out as a job of its own (a raw queue's)
    // Where the program draws the sheets itself, what sets every side of the
    // run alike: the columns of the run's widest line (the text's widest body
    // line with its margin, or a wider running head), and the side's sheet in
    // its booklet (0 the outermost) of the booklet's sheets, for the creep.
    // Whatever carries the side to such a destination carries these too.
    std::uint16_t runColumns;
    std::uint8_t sheet, sheets;
};

// A side's stream, and where each of its writes ends when it goes out a
// line at a time: the set-up, every line, the end of the side. Kept for the
// run, so that no line costs an allocation.
struct SideStream {
    std::string bytes;
    std::size_t writeEnds[PageSlotCount + 2];
    int writes;
};

// A printer language: what turns a side into its stream (out is emptied
// first).
struct SideComposerRec {
    void (*compose)(const SheetSide &side, SideStream &out);
};
