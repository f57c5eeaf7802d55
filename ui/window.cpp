/*
 * Builds window records, then draws them over the screen and takes them off again, last shown
 * first. CreateWindow checks the rectangle and copies most of the current options into a new
 * record without drawing. ShowWindow saves the cells beneath along with the cursor, text window
 * and attribute held in Video, draws, and pushes the record on Stack; HideTopWindow pops it and
 * puts all that back. A record holds the state from just before it was shown, so restoring works
 * only from the top down.
 */
#include "ui/window.h"

#include <algorithm>
#include <memory>
#include <new>

#include "ui/backend.h"
#include "ui/box.h"
#include "ui/text_output.h"

namespace {
struct WindowOptions {
    std::uint8_t frame[6] = {0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA}; // ╔╚╗╝═║
    bool shadow = false;
    bool explode = false;
    int delayMs = 0;
    bool sound = false;
    std::uint8_t shadowAttr = 0x07;
    std::uint8_t fillChar = ' ';
} Options;

std::vector<Window> Stack;
// Windows live to the end of the program; owning them here lets the process
// end without leaking them.
std::vector<std::unique_ptr<WindowRec>> AllWindows;

TextRect Box(const WindowRec &w) {
    return TextRect{w.x1, w.y1, w.x2, w.y2};
}

BoxLook Look(const WindowRec &w) {
    return BoxLook{w.framed, w.frameChars, w.frameAttr, w.windowAttr, w.titleAttr};
}

ExplodeEffect Effect(const WindowRec &w) {
    return ExplodeEffect{w.explodeDelayMs, w.explodeSound, nullptr};
}
} // namespace

// A string shorter than six replaces only the leading characters: two bytes change the left
// corners and leave the other four.
void SetFrameChars(const std::string &six) {
    for (int i = 0; i < 6 && i < static_cast<int>(six.size()); ++i)
        Options.frame[i] = static_cast<std::uint8_t>(six[i]);
}
void SetShadow(bool on) {
    Options.shadow = on;
}
void SetExplode(bool on, int stepDelayMs, bool sound) {
    Options.explode = on;
    Options.delayMs = stepDelayMs;
    Options.sound = sound;
}
// Looked up when a window is drawn, not copied into its record, so a change also reaches windows
// created before it.
void SetShadowAttr(std::uint8_t attr) {
    Options.shadowAttr = attr;
}
void SetFillChar(std::uint8_t ch) {
    Options.fillChar = ch;
}

bool CreateWindow(Window &w, int x1, int y1, int x2, int y2, bool frame, bool clear,
                  bool keepContents, std::uint8_t windowAttr, std::uint8_t frameAttr,
                  std::uint8_t titleAttr, const std::string &title) {
    if (x1 < 1 || y1 < 1 || x2 > ScreenCols || y2 > ScreenRows || x1 > x2 || y1 > y2) return false;
    WindowRec *rec = nullptr;
    try {
        // Room is made first, so that emplace_back below cannot throw and leak the new record.
        AllWindows.reserve(AllWindows.size() + 1);
        rec = new WindowRec();
    } catch (const std::bad_alloc &) {
        return false;
    }
    AllWindows.emplace_back(rec);
    rec->x1 = x1;
    rec->y1 = y1;
    rec->x2 = x2;
    rec->y2 = y2;
    // A frame needs three cells each way to leave an interior: columns 5 to 7 keep column 6, while
    // 5 to 6 goes unframed.
    rec->framed = frame && x2 - x1 >= 2 && y2 - y1 >= 2;
    rec->clear = clear;
    rec->keepContents = keepContents;
    rec->windowAttr = windowAttr;
    rec->frameAttr = frameAttr;
    rec->titleAttr = titleAttr;
    rec->title = title;
    std::copy(std::begin(Options.frame), std::end(Options.frame), rec->frameChars);
    rec->shadow = Options.shadow && ShadowFits(TextRect{x1, y1, x2, y2});
    rec->explode = Options.explode;
    rec->explodeDelayMs = Options.delayMs;
    rec->explodeSound = Options.sound;
    rec->shown = false;
    w = rec;
    return true;
}

bool ShowWindow(Window w) {
    if (!w || w->shown) return false;
    // Both allocations come before any drawing and before Video is changed, so running out of
    // memory leaves the window unshown; push_back below then has its room.
    try {
        SaveArea(CoveredArea(Box(*w), w->shadow), w->under);
        Stack.reserve(Stack.size() + 1);
    } catch (const std::bad_alloc &) {
        return false;
    }
    w->savedCursorX = Video.cursorX;
    w->savedCursorY = Video.cursorY;
    w->savedCursor = Video.cursor;
    w->savedWindow = Video.window;
    w->savedAttr = Video.textAttr;

    const BoxLook look = Look(*w);
    if (w->explode)
        Explode(Box(*w), look, Effect(*w), true, CoveredArea(Box(*w), w->shadow), w->under);
    DrawBox(Box(*w), look, w->clear, Options.fillChar);
    DrawBoxTitle(Box(*w), look, w->title);
    if (w->shadow) DrawShadow(Box(*w), Options.shadowAttr);

    Video.window = w->framed ? TextRect{w->x1 + 1, w->y1 + 1, w->x2 - 1, w->y2 - 1}
                             : TextRect{w->x1, w->y1, w->x2, w->y2};
    Video.textAttr = w->windowAttr;
    Video.cursorX = Video.window.x1;
    Video.cursorY = Video.window.y1;
    w->shown = true;
    Stack.push_back(w);
    Touch();
    return true;
}

Window HideTopWindow() {
    if (Stack.empty()) return nullptr;
    Window w = Stack.back();
    Stack.pop_back();
    const TextRect covered = CoveredArea(Box(*w), w->shadow);
    if (w->explode) Explode(Box(*w), Look(*w), Effect(*w), false, covered, w->under);
    RestoreArea(covered, w->under);
    Video.cursorX = w->savedCursorX;
    Video.cursorY = w->savedCursorY;
    Video.cursor = w->savedCursor;
    Video.window = w->savedWindow;
    Video.textAttr = w->savedAttr;
    w->shown = false;
    // Swapping with an empty vector gives the memory back, which clear would not; the record
    // itself stays valid and can be shown again.
    std::vector<Cell>().swap(w->under);
    Touch();
    return w;
}

bool WindowIsShown(Window w) {
    return w && w->shown;
}
int ShownWindowCount() {
    return static_cast<int>(Stack.size());
}
Window TopWindow() {
    return Stack.empty() ? nullptr : Stack.back();
}
