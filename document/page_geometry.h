// Where the lines of a page lie: L body lines and the slots around them, the
// running head in the top or the bottom slot. Made from the settings; every
// room that walks a page's slots takes it from here.
#pragma once

struct SettingsRecord;

struct PageGeometry {
    int bodyLines; // L, the text lines cut into one page (1 to 53)
    int headSlot;  // 1 with the head at the top, else slots
    int footSlot;  // the edge slot the head does not take
    int slots;     // L + 4: a page is slots 1 to slots
};

// The geometry of L body lines (kept within 1 to 53, so that a record read
// from a settings file cannot put a slot outside the 57 of a page buffer).
PageGeometry PageGeometryFor(int bodyLines, bool headAtTop);
PageGeometry PageGeometryOf(const SettingsRecord &s);
// The geometry of the settings in use.
PageGeometry CurrentPageGeometry();

// The first and the last slot: the head's and the foot's, printed without the
// left margin and never trimmed.
inline bool IsEdgeSlot(const PageGeometry &g, int slot) {
    return slot == 1 || slot == g.slots;
}
