/*
 * Turns a body line count and the head's position into slot numbers; a count of 60 is held to 53,
 * giving 57 slots.
 */
#include "document/page_geometry.h"

#include "settings/settings.h"

PageGeometry PageGeometryFor(int bodyLines, bool headAtTop) {
    const int l = bodyLines < 1 ? 1 : bodyLines > 53 ? 53 : bodyLines;
    const int slots = l + 4;
    return {l, headAtTop ? 1 : slots, headAtTop ? slots : 1, slots};
}

PageGeometry PageGeometryOf(const SettingsRecord &s) {
    return PageGeometryFor(s.LinesPerPage, s.HeadAtTop != 0);
}

PageGeometry CurrentPageGeometry() {
    return PageGeometryOf(Settings);
}
