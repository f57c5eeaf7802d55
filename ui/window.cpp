#include "ui/window.h"

#include <algorithm>
#include <memory>
#include <new>

#include "ui/backend.h"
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

// The rectangle a shown window covers: itself and, with a shadow, the row
// below and the two columns to the right.
TextRect Covered(const WindowRec &w) {
    TextRect r{w.x1, w.y1, w.x2, w.y2};
    if (w.shadow) {
        r.x2 = std::min(ScreenCols, w.x2 + 2);
        r.y2 = std::min(ScreenRows, w.y2 + 1);
    }
    return r;
}

void SaveUnder(WindowRec &w) {
    TextRect r = Covered(w);
    w.under.clear();
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            w.under.push_back(Video.cells[y - 1][x - 1]);
}

void RestoreUnder(const WindowRec &w) {
    TextRect r = Covered(w);
    std::size_t i = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            if (i < w.under.size()) Video.cells[y - 1][x - 1] = w.under[i++];
    Touch();
}

void Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    if (x >= 1 && x <= ScreenCols && y >= 1 && y <= ScreenRows)
        Video.cells[y - 1][x - 1] = Cell{ch, attr};
}

// A box with the window's frame (when it has one) and a cleared inside;
// the explode steps and the final window are drawn with it.
void DrawBox(const WindowRec &w, int x1, int y1, int x2, int y2, bool clearInside,
             std::uint8_t fill) {
    bool frame = w.framed && x2 - x1 >= 2 && y2 - y1 >= 2;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            bool edge = frame && (y == y1 || y == y2 || x == x1 || x == x2);
            if (edge) {
                std::uint8_t ch;
                if (y == y1 && x == x1)
                    ch = w.frameChars[0];
                else if (y == y2 && x == x1)
                    ch = w.frameChars[1];
                else if (y == y1 && x == x2)
                    ch = w.frameChars[2];
                else if (y == y2 && x == x2)
                    ch = w.frameChars[3];
                else if (y == y1 || y == y2)
                    ch = w.frameChars[4];
                else
                    ch = w.frameChars[5];
                Put(x, y, ch, w.frameAttr);
            } else if (clearInside) {
                Put(x, y, fill, w.windowAttr);
            }
        }
    Touch();
}

int ExplodeSteps(const WindowRec &w) {
    int span = std::max(w.x2 - w.x1 + 1, (w.y2 - w.y1 + 1) * 2);
    return std::max(1, span / 6);
}

// Rectangle of explode step s of n, grown from the window's centre.
TextRect StepRect(const WindowRec &w, int s, int n) {
    int cx = (w.x1 + w.x2) / 2, cy = (w.y1 + w.y2) / 2;
    int hw = (w.x2 - w.x1 + 1) * s / n / 2, hh = (w.y2 - w.y1 + 1) * s / n / 2;
    return TextRect{std::max(w.x1, cx - hw), std::max(w.y1, cy - hh), std::min(w.x2, cx + hw),
                    std::min(w.y2, cy + hh)};
}

void PauseStep(const WindowRec &w) {
    PresentNow();
    if (w.explodeSound) Beep();
    DelayMs(w.explodeDelayMs);
}

void DrawShadow(const WindowRec &w) {
    if (!w.shadow) return;
    for (int x = w.x1 + 2; x <= w.x2 + 2; ++x)
        if (x <= ScreenCols && w.y2 + 1 <= ScreenRows)
            Video.cells[w.y2][x - 1].attr = Options.shadowAttr;
    for (int y = w.y1 + 1; y <= w.y2; ++y)
        for (int x = w.x2 + 1; x <= w.x2 + 2; ++x)
            if (x <= ScreenCols) Video.cells[y - 1][x - 1].attr = Options.shadowAttr;
    Touch();
}
} // namespace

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
    rec->framed = frame && x2 - x1 >= 2 && y2 - y1 >= 2;
    rec->clear = clear;
    rec->keepContents = keepContents;
    rec->windowAttr = windowAttr;
    rec->frameAttr = frameAttr;
    rec->titleAttr = titleAttr;
    rec->title = title;
    std::copy(std::begin(Options.frame), std::end(Options.frame), rec->frameChars);
    rec->shadow = Options.shadow && x2 + 2 <= ScreenCols && y2 < ScreenRows;
    rec->explode = Options.explode;
    rec->explodeDelayMs = Options.delayMs;
    rec->explodeSound = Options.sound;
    rec->shown = false;
    w = rec;
    return true;
}

bool ShowWindow(Window w) {
    if (!w || w->shown) return false;
    try {
        SaveUnder(*w);
        Stack.reserve(Stack.size() + 1);
    } catch (const std::bad_alloc &) {
        return false;
    }
    w->savedCursorX = Video.cursorX;
    w->savedCursorY = Video.cursorY;
    w->savedCursor = Video.cursor;
    w->savedWindow = Video.window;
    w->savedAttr = Video.textAttr;

    if (w->explode) {
        int n = ExplodeSteps(*w);
        for (int s = 1; s < n; ++s) {
            TextRect r = StepRect(*w, s, n);
            DrawBox(*w, r.x1, r.y1, r.x2, r.y2, true, ' ');
            PauseStep(*w);
        }
    }
    DrawBox(*w, w->x1, w->y1, w->x2, w->y2, w->clear, Options.fillChar);
    if (w->framed && !w->title.empty()) {
        int width = w->x2 - w->x1 + 1;
        int start = w->x1 + (width - static_cast<int>(w->title.size())) / 2;
        for (std::size_t i = 0; i < w->title.size(); ++i)
            if (start + static_cast<int>(i) < w->x2)
                Put(start + static_cast<int>(i), w->y1, static_cast<std::uint8_t>(w->title[i]),
                    w->titleAttr);
    }
    DrawShadow(*w);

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
    if (w->explode) {
        int n = ExplodeSteps(*w);
        for (int s = n - 1; s >= 1; --s) {
            RestoreUnder(*w);
            TextRect r = StepRect(*w, s, n);
            DrawBox(*w, r.x1, r.y1, r.x2, r.y2, true, ' ');
            PauseStep(*w);
        }
    }
    RestoreUnder(*w);
    Video.cursorX = w->savedCursorX;
    Video.cursorY = w->savedCursorY;
    Video.cursor = w->savedCursor;
    Video.window = w->savedWindow;
    Video.textAttr = w->savedAttr;
    w->shown = false;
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
