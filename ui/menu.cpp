/*
 * Builds a tree of menu levels and runs it on the text screen. The build functions append to the
 * menu in Building, where the stack `building` names the level that takes new entries. The driving
 * functions work on the stack `open`, whose last element is the level that keys act on. Each shown
 * level keeps the cells it covered, so levels have to come off in the reverse order of their
 * showing. MenuChoice turns keystrokes into highlight moves and into pushes and pops of levels
 * until a key ends the choice.
 */
#include "ui/menu.h"

#include <algorithm>
#include <new>

#include "base/strings.h"
#include "ui/backend.h"
#include "ui/box.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_output.h"

namespace {
// The menu that AddSubmenu, AddMenuItem and the rest add to.
Menu Building = nullptr;

constexpr int ExplodeStepMs = 10;

bool Usable(Menu m) {
    return m && !m->failed;
}

// The pointer leads into the levels vector, so it is good only until the next level is added.
MenuLevelRec *LevelBeingBuilt() {
    if (!Usable(Building) || Building->building.empty()) return nullptr;
    return &Building->levels[Building->building.back()];
}

// The hook changes a copy, so the stored text stays as it was built. It runs for measuring as well
// as drawing: DrawItem measures the whole level, so drawing 10 entries calls it 110 times.
std::string ShownText(Menu m, const MenuItemRec &it) {
    std::string text = it.text;
    if (m->hook) m->hook(it.command, text);
    return text;
}

int Border(const MenuLevelRec &lv) {
    return lv.framed ? 1 : 0;
}

// The level's box on the screen, from its corner and its entries.
TextRect LevelRect(Menu m, const MenuLevelRec &lv) {
    int innerW = 0, innerH = 1;
    if (lv.orientation == MenuOrientation::Horizontal) {
        // The bar is as wide as the last column an entry reaches: 4 characters at column 12 end at
        // 12 + 4 - 1 = 15.
        for (const auto &it : lv.items)
            innerW =
                std::max(innerW, it.displayPos + static_cast<int>(ShownText(m, it).size()) - 1);
    } else {
        int longest = 0;
        innerH = static_cast<int>(lv.items.size());
        for (const auto &it : lv.items) {
            longest = std::max(longest, static_cast<int>(ShownText(m, it).size()));
            // Rows may be skipped to leave gaps: entries at rows 1, 2 and 5 make a box 5 rows
            // high.
            innerH = std::max(innerH, it.displayPos);
        }
        // One blank on either side of the longest text.
        innerW = longest + 2;
    }
    // A set width counts the frame in. Without one, a longest text of 8 in a framed box gives 8 +
    // 2 + 2 = 12 columns, and x1 = 5 then puts x2 at 16.
    int w = lv.width > 0 ? lv.width : innerW + 2 * Border(lv);
    int h = innerH + 2 * Border(lv);
    return TextRect{lv.x1, lv.y1, lv.x1 + w - 1, lv.y1 + h - 1};
}

// ShowLevel saves the cells and DrawLevel draws the shadow by this same test, so a shadow is drawn
// only where its cells were saved.
bool HasShadow(const MenuLevelRec &lv, const TextRect &r) {
    return lv.shadow && ShadowFits(r);
}

std::vector<Cell> SaveRect(const TextRect &r) {
    std::vector<Cell> cells;
    SaveArea(r, cells);
    return cells;
}

// Show and hide both ask this, so a help row is restored only if it was saved.
bool ValidHelpRow(const MenuLevelRec &lv) {
    return lv.helpRow >= 1 && lv.helpRow <= ScreenRows;
}

TextRect HelpRect(const MenuLevelRec &lv) {
    return TextRect{1, lv.helpRow, ScreenCols, lv.helpRow};
}

BoxLook Look(const MenuLevelRec &lv) {
    return BoxLook{lv.framed, lv.frame, lv.colours[MenuFrameColour], lv.colours[MenuEntryColour],
                   lv.colours[MenuTitleColour]};
}

void DrawItem(Menu m, const MenuLevelRec &lv, int index) {
    const MenuItemRec &it = lv.items[index];
    const TextRect r = LevelRect(m, lv);
    const int b = Border(lv);
    std::uint8_t attr = lv.colours[MenuEntryColour];
    // Disabled is tested first and wins over the highlight.
    if (!it.enabled)
        attr = lv.colours[MenuDisabledColour];
    else if (index == lv.current)
        attr = lv.colours[MenuHighlightColour];
    // The hot letter has its own colour only on an enabled entry that is not highlighted;
    // elsewhere the line has one attribute throughout.
    const bool showHot = it.enabled && index != lv.current;

    std::string line;
    int x, y, hotIndex;
    if (lv.orientation == MenuOrientation::Horizontal) {
        line = ShownText(m, it);
        // Both positions are 1-based, hence the - 1: with x1 = 1, a frame and displayPos 3 the
        // text starts in column 4.
        x = r.x1 + b + it.displayPos - 1;
        y = r.y1 + b;
        hotIndex = it.hotPos - 1;
    } else {
        int innerW = r.x2 - r.x1 + 1 - 2 * b;
        // The text is filled up to the inner width so that the highlight spans the box and a
        // longer earlier text is overwritten. A set width of 1 with a frame makes innerW -1, which
        // max keeps from becoming a huge size_t.
        line = Cut(PadRight(" " + ShownText(m, it), innerW),
                   static_cast<std::size_t>(std::max(0, innerW)));
        x = r.x1 + b;
        y = r.y1 + b + it.displayPos - 1;
        hotIndex = it.hotPos; // after the leading blank
    }
    for (int k = 0; k < static_cast<int>(line.size()); ++k) {
        // A bar's text is not cut beforehand, so this keeps it off the right frame when the set
        // width is too small.
        if (x + k > r.x2 - b) break;
        std::uint8_t a = (showHot && k == hotIndex) ? lv.colours[MenuHotColour] : attr;
        CellAt(x + k, y) = Cell{static_cast<std::uint8_t>(line[k]), a};
    }
    // Writing through CellAt does not bump the generation, so the change has to be announced here.
    Touch();
}

void DrawItems(Menu m, const MenuLevelRec &lv) {
    for (int i = 0; i < static_cast<int>(lv.items.size()); ++i)
        DrawItem(m, lv, i);
}

void DrawHelp(const MenuLevelRec &lv) {
    if (!ValidHelpRow(lv)) return;
    // With nothing highlighted an empty text is written, which blanks the row.
    std::string help = lv.current >= 0 ? lv.items[lv.current].help : std::string();
    WriteAt(Cut(PadRight(help, ScreenCols), ScreenCols), lv.helpRow, 1, lv.colours[MenuHelpColour]);
}

MenuLevelRec &Innermost(Menu m) {
    return m->levels[m->open.back()];
}

// The next enabled entry from `from` in direction dir (+1 or -1), going round;
// -1 when no entry is enabled.
int NextEnabled(const MenuLevelRec &lv, int from, int dir) {
    const int n = static_cast<int>(lv.items.size());
    if (n == 0) return -1;
    // No starting entry: begin just outside the list, so that the first one tried is 0 going
    // forward or n - 1 going back.
    if (from < 0) from = dir > 0 ? -1 : n;
    for (int k = 1; k <= n; ++k) {
        // The second modulo keeps the index from going negative: with n = 4, from = 0 and dir = -1
        // the first try is (-1 + 4) % 4 = 3. The last try, k = n, is `from` itself, so a lone
        // enabled entry finds itself again.
        int i = ((from + dir * k) % n + n) % n;
        if (lv.items[i].enabled) return i;
    }
    return -1;
}

int FirstEnabled(const MenuLevelRec &lv) {
    return NextEnabled(lv, -1, +1);
}
int LastEnabled(const MenuLevelRec &lv) {
    return NextEnabled(lv, -1, -1);
}

// A remembered highlight that has been disabled moves on to the next entry that can be chosen.
void ValidateCurrent(MenuLevelRec &lv) {
    const int n = static_cast<int>(lv.items.size());
    if (lv.current >= 0 && lv.current < n && lv.items[lv.current].enabled) return;
    // Starting one before the disabled entry makes it the first one tried, and the search goes on
    // from there. An index outside the list starts at the first entry.
    int from = (lv.current >= 0 && lv.current < n) ? lv.current - 1 : -1;
    lv.current = NextEnabled(lv, from, +1);
}

// A level shows its title on every step as it grows.
void ExplodeLevel(const MenuLevelRec &lv, const TextRect &r, bool growing) {
    Explode(r, Look(lv), ExplodeEffect{ExplodeStepMs, lv.sound, &lv.title}, growing, lv.covered,
            lv.under);
}

void DrawLevel(Menu m, MenuLevelRec &lv) {
    TextRect r = LevelRect(m, lv);
    DrawBox(r, Look(lv), true, ' ');
    DrawBoxTitle(r, Look(lv), lv.title);
    DrawItems(m, lv);
    if (HasShadow(lv, r)) DrawShadow(r, lv.colours[MenuShadowColour]);
}

// The level must not be open already. Its cells are saved before anything is drawn; saved later,
// they would hold the level itself and hiding it would leave it on the screen.
void ShowLevel(Menu m, int index, bool effects) {
    MenuLevelRec &lv = m->levels[index];
    TextRect r = LevelRect(m, lv);
    lv.covered = CoveredArea(r, HasShadow(lv, r));
    lv.under = SaveRect(lv.covered);
    lv.helpUnder = ValidHelpRow(lv) ? SaveRect(HelpRect(lv)) : std::vector<Cell>();
    // Entries may have been enabled or disabled while the level was hidden, so the highlight is
    // checked before it is drawn.
    ValidateCurrent(lv);
    if (effects && lv.explode) ExplodeLevel(lv, r, true);
    DrawLevel(m, lv);
    lv.shown = true;
    m->open.push_back(index);
    DrawHelp(lv);
}

// Needs at least one open level. The saved cells are put back as they are, which is right only for
// the level shown last.
void HideInnermost(Menu m, bool effects) {
    MenuLevelRec &lv = Innermost(m);
    if (effects && lv.explode) ExplodeLevel(lv, LevelRect(m, lv), false);
    RestoreArea(lv.covered, lv.under);
    if (ValidHelpRow(lv)) RestoreArea(HelpRect(lv), lv.helpUnder);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<Cell>().swap(lv.under);
    std::vector<Cell>().swap(lv.helpUnder);
    lv.shown = false;
    m->open.pop_back();
    // With at most the top level left, nothing is pulled down any more.
    if (m->open.size() <= 1) m->pulledDown = false;
    if (!m->open.empty()) DrawHelp(Innermost(m));
}

// Moves the highlight of the innermost level.
void SetCurrent(Menu m, int index) {
    MenuLevelRec &lv = Innermost(m);
    // A negative index is ignored, so callers can pass on the -1 of NextEnabled or FirstEnabled
    // unchecked.
    if (index < 0 || index == lv.current) return;
    int old = lv.current;
    // Must change before the drawing: DrawItem compares the index with current, so the old entry
    // comes out plain and the new one highlighted.
    lv.current = index;
    if (old >= 0) DrawItem(m, lv, old);
    DrawItem(m, lv, index);
    DrawHelp(lv);
}

// Pulls down the submenu of the innermost level's highlighted entry.
bool OpenCurrentSubmenu(Menu m) {
    const int levelIndex = m->open.back();
    const MenuLevelRec &lv = m->levels[levelIndex];
    if (lv.current < 0) return false;
    const MenuItemRec &it = lv.items[lv.current];
    if (it.sublevel < 0 || !it.enabled) return false;
    // A box opened from another box leaves the flag as it is.
    if (levelIndex == 0 || lv.orientation == MenuOrientation::Horizontal) m->pulledDown = true;
    ShowLevel(m, it.sublevel, true);
    return true;
}

// The highlight of the bar (the innermost level, horizontal) goes to index;
// a pulled-down state opens the new entry's submenu at once.
void MoveOnBar(Menu m, int index, bool pulled) {
    SetCurrent(m, index);
    const MenuLevelRec &lv = Innermost(m);
    if (!pulled || lv.current < 0) return;
    // Set again here because closing the previous box may have cleared it.
    m->pulledDown = true;
    const MenuItemRec &it = lv.items[lv.current];
    if (it.sublevel >= 0 && it.enabled)
        OpenCurrentSubmenu(m);
    else if (!m->keepPulledDown)
        m->pulledDown = false;
}

void MoveSideways(Menu m, int dir) {
    MenuLevelRec &lv = Innermost(m);
    if (lv.orientation == MenuOrientation::Horizontal) {
        int next = NextEnabled(lv, lv.current, dir);
        if (next >= 0) MoveOnBar(m, next, m->pulledDown);
        return;
    }
    // A box pulled down from a bar: close it and move along the bar.
    if (lv.parent < 0 || m->levels[lv.parent].orientation != MenuOrientation::Horizontal) return;
    HideInnermost(m, true);
    MenuLevelRec &bar = Innermost(m);
    int next = NextEnabled(bar, bar.current, dir);
    // HideInnermost may have cleared pulledDown, so true is passed instead of the flag. If the bar
    // has only one enabled entry, the same box is opened again.
    MoveOnBar(m, next >= 0 ? next : bar.current, true);
}

void MoveUpDown(Menu m, int dir) {
    MenuLevelRec &lv = Innermost(m);
    if (lv.orientation == MenuOrientation::Horizontal) {
        // On a bar, up and down alike pull down the submenu.
        OpenCurrentSubmenu(m);
        return;
    }
    SetCurrent(m, NextEnabled(lv, lv.current, dir));
}

void MoveToEnd(Menu m, bool last) {
    MenuLevelRec &lv = Innermost(m);
    int target = last ? LastEnabled(lv) : FirstEnabled(lv);
    if (target < 0) return;
    if (lv.orientation == MenuOrientation::Horizontal)
        MoveOnBar(m, target, m->pulledDown);
    else
        SetCurrent(m, target);
}

// The first enabled entry of the innermost level whose hot letter is ch.
int HotLetterItem(Menu m, char ch) {
    const MenuLevelRec &lv = Innermost(m);
    const char wanted = UpperCaseChar(ch);
    for (int i = 0; i < static_cast<int>(lv.items.size()); ++i) {
        const MenuItemRec &it = lv.items[i];
        // A hotPos below 1 means the entry has no hot letter.
        if (!it.enabled || it.hotPos < 1) continue;
        // The letter is looked up in the text as shown. The hook may have made that shorter than
        // hotPos, hence the length test.
        std::string text = ShownText(m, it);
        if (it.hotPos <= static_cast<int>(text.size()) &&
            UpperCaseChar(text[it.hotPos - 1]) == wanted)
            return i;
    }
    return -1;
}

// Indices, not pointers; level -1 means not found.
struct ItemRef {
    int level = -1, item = -1;
};

// Searches by level index, then by entry. If two entries share a command, the callers reach only
// the first one found.
ItemRef FindCommand(Menu m, std::int32_t command) {
    for (int l = 0; l < static_cast<int>(m->levels.size()); ++l)
        for (int i = 0; i < static_cast<int>(m->levels[l].items.size()); ++i)
            if (m->levels[l].items[i].command == command) return {l, i};
    return {};
}

bool IsOpen(Menu m, int level) {
    return std::find(m->open.begin(), m->open.end(), level) != m->open.end();
}

// Redraws an open level after its entries changed; the levels above it are
// taken off the screen for the time being so that their save-under stays right.
void RedrawOpenLevel(Menu m, int level) {
    std::vector<int> above;
    while (m->open.back() != level) {
        above.push_back(m->open.back());
        HideInnermost(m, false);
    }
    MenuLevelRec &lv = m->levels[level];
    ValidateCurrent(lv);
    DrawItems(m, lv);
    DrawHelp(lv);
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        ShowLevel(m, *it, false);
}

void SetItemEnabled(Menu m, std::int32_t command, bool enabled) {
    if (!Usable(m)) return;
    ItemRef ref = FindCommand(m, command);
    if (ref.level < 0) return;
    MenuItemRec &it = m->levels[ref.level].items[ref.item];
    if (it.enabled == enabled) return;
    it.enabled = enabled;
    // A hidden level needs only the flag; ShowLevel draws it afresh and checks its highlight.
    if (!IsOpen(m, ref.level)) return;
    // A disabled entry's submenu cannot stay open.
    if (!enabled && it.sublevel >= 0 && IsOpen(m, it.sublevel))
        while (IsOpen(m, it.sublevel))
            HideInnermost(m, false);
    RedrawOpenLevel(m, ref.level);
}

// 0 stands for no highlight, so a caller cannot tell it from an entry added with command 0.
std::int32_t CurrentCommand(Menu m) {
    const MenuLevelRec &lv = Innermost(m);
    return lv.current >= 0 ? lv.items[lv.current].command : 0;
}

enum MenuAction { None, Left, Right, Up, Down, Home, End, Enter, Escape, Hot, QuickPrefix };

// Extended keys by their whole code, control characters by the character
// alone (whatever key scan code comes with it).
struct KeyBinding {
    std::uint16_t key;
    MenuAction action;
};
constexpr KeyBinding ExtendedKeys[] = {{Key::Left, Left}, {Key::Right, Right}, {Key::Up, Up},
                                       {Key::Down, Down}, {Key::Home, Home},   {Key::End, End}};
constexpr KeyBinding ControlChars[] = {
    {Key::CharOf(Key::Ctrl('S')), Left},        {Key::CharOf(Key::Ctrl('D')), Right},
    {Key::CharOf(Key::Ctrl('E')), Up},          {Key::CharOf(Key::Ctrl('W')), Up},
    {Key::CharOf(Key::Ctrl('X')), Down},        {Key::CharOf(Key::Ctrl('Z')), Down},
    {Key::CharOf(Key::Ctrl('Q')), QuickPrefix}, // then R or C
    {Key::CharOf(Key::Enter), Enter},           {Key::CharOf(Key::Esc), Escape},
};

MenuAction ActionOf(std::uint16_t code) {
    const std::uint8_t ch = Key::CharOf(code);
    // Tested before the key tables, so a printable character is taken as a hot letter whatever its
    // scan code; the space counts too.
    if (ch >= 0x20) return Hot;
    if (ch == 0) {
        for (const auto &b : ExtendedKeys)
            if (b.key == code) return b.action;
        return None; // F1 and the other extended keys do nothing
    }
    for (const auto &b : ControlChars)
        if (b.key == ch) return b.action;
    return None;
}

std::int32_t Finish(Menu m, char &lastKey, std::uint16_t code, char key, std::int32_t command) {
    m->lastKeyCode = code;
    // The open levels stay on the screen, so the next MenuChoice carries on with the matching
    // pulled-down state.
    m->pulledDown = m->open.size() > 1;
    lastKey = key;
    return command;
}
} // namespace

Menu NewMenu(const std::vector<std::uint16_t> &selectKeys, MenuItemTextHook hook) {
    Menu m = new (std::nothrow) MenuRec();
    // Set even when the allocation failed: the build functions then find no usable menu and do
    // nothing, rather than add to the previous one.
    Building = m;
    if (!m) return nullptr;
    m->selectKeys = selectKeys;
    m->hook = hook;
    m->failed = false;
    m->keepPulledDown = false;
    m->pulledDown = false;
    m->lastKeyCode = 0;
    return m;
}

void AddSubmenu(int x, int y, int helpRow, MenuOrientation orientation, const std::string &frame,
                const std::uint8_t colours[MenuColourCount], const std::string &title) {
    if (!Usable(Building)) return;
    Menu m = Building;
    int parent = -1, parentItem = -1;
    if (!m->levels.empty()) {
        // A level hangs under the last entry of the level being built, and only one.
        MenuLevelRec *host = LevelBeingBuilt();
        // Once the top level has been ended there is no host, so trying to add a second top level
        // fails the whole menu.
        if (!host || host->items.empty() || host->items.back().sublevel >= 0) {
            m->failed = true;
            return;
        }
        parent = m->building.back();
        parentItem = static_cast<int>(host->items.size()) - 1;
    }
    if (static_cast<int>(m->levels.size()) >= MaxMenuLevels) {
        m->failed = true;
        return;
    }
    MenuLevelRec lv{};
    lv.x1 = x;
    lv.y1 = y;
    lv.helpRow = helpRow;
    lv.orientation = orientation;
    // A string shorter than six characters also means no frame; the loop below fills its missing
    // places with 0xFF.
    lv.framed = frame.size() >= 6 && frame.substr(0, 6) != MenuNoFrame;
    for (int i = 0; i < 6; ++i)
        lv.frame[i] =
            i < static_cast<int>(frame.size()) ? static_cast<std::uint8_t>(frame[i]) : 0xFF;
    std::copy(colours, colours + MenuColourCount, lv.colours);
    lv.title = title;
    lv.width = 0;
    lv.explode = lv.shadow = lv.sound = false;
    lv.parent = parent;
    lv.parentItem = parentItem;
    lv.current = 0;
    lv.shown = false;
    // An empty rectangle, as x2 lies before x1, until ShowLevel sets the real one.
    lv.covered = TextRect{1, 1, 0, 0};
    int index = static_cast<int>(m->levels.size());
    m->levels.push_back(std::move(lv));
    // The parent is reached by index because push_back may have moved the levels, leaving `host`
    // dangling.
    if (parent >= 0) m->levels[parent].items[parentItem].sublevel = index;
    m->building.push_back(index);
}

void SetMenuWidth(int width) {
    // Out-of-range widths are clamped: 100 becomes 80, and a negative one becomes 0, which means
    // measuring the entries.
    if (MenuLevelRec *lv = LevelBeingBuilt()) lv->width = std::clamp(width, 0, ScreenCols);
}

void SetSubmenuEffects(bool explode, bool shadow, bool sound) {
    if (MenuLevelRec *lv = LevelBeingBuilt()) {
        lv->explode = explode;
        lv->shadow = shadow;
        lv->sound = sound;
    }
}

void AddMenuItem(const std::string &text, int displayPos, int hotPos, std::int32_t command,
                 const std::string &help) {
    MenuLevelRec *lv = LevelBeingBuilt();
    if (!lv) {
        // An entry without a level to hold it fails the menu.
        if (Usable(Building)) Building->failed = true;
        return;
    }
    if (static_cast<int>(lv->items.size()) >= MaxMenuItemsPerLevel) {
        Building->failed = true;
        return;
    }
    lv->items.push_back(
        MenuItemRec{text, help, std::max(1, displayPos), hotPos, command, true, -1});
}

void EndSubmenu() {
    // Only the build stack shrinks; the level stays in the menu and further entries go to its
    // parent. A surplus call does nothing.
    if (Usable(Building) && !Building->building.empty()) Building->building.pop_back();
}

void DisposeMenu(Menu &menu) {
    if (!menu) return;
    // The levels hold the only copy of the cells beneath them, so they come off the screen before
    // the menu is freed.
    while (!menu->open.empty())
        HideInnermost(menu, false);
    // Otherwise later build calls would write into freed memory.
    if (Building == menu) Building = nullptr;
    delete menu;
    menu = nullptr;
}

void ResetMenu(Menu menu) {
    if (!Usable(menu)) return;
    // The top level stays on the screen if it was there.
    while (menu->open.size() > 1)
        HideInnermost(menu, false);
    for (auto &lv : menu->levels)
        lv.current = 0;
    menu->pulledDown = false;
    if (!menu->open.empty()) RedrawOpenLevel(menu, menu->open.back());
}

void SelectMenuItem(Menu menu, std::int32_t command) {
    if (!Usable(menu)) return;
    ItemRef ref = FindCommand(menu, command);
    if (ref.level < 0) return;
    // The levels from the top down to the entry, each with the entry leading on.
    std::vector<ItemRef> path{ref};
    while (menu->levels[path.back().level].parent >= 0) {
        const MenuLevelRec &lv = menu->levels[path.back().level];
        // For entry 2 of level 3, hung under entry 1 of level 0, the path is {3, 2}, {0, 1} and
        // after the reversal {0, 1}, {3, 2}.
        path.push_back({lv.parent, lv.parentItem});
    }
    std::reverse(path.begin(), path.end());
    // Checked over the whole path before the screen is touched, so a disabled entry on the way
    // leaves everything as it was.
    for (const auto &step : path)
        if (!menu->levels[step.level].items[step.item].enabled) return;

    std::size_t same = 0;
    // Levels shared with the path stay open: with 0, 2 open and a path through 0, 3, same is 1 and
    // only level 2 is closed.
    while (same < menu->open.size() && same < path.size() && menu->open[same] == path[same].level)
        ++same;
    while (menu->open.size() > same)
        HideInnermost(menu, false);
    for (const auto &step : path) {
        MenuLevelRec &lv = menu->levels[step.level];
        if (lv.shown) {
            if (lv.current == step.item) continue;
            if (menu->open.back() == step.level) {
                SetCurrent(menu, step.item);
            } else {
                // SetCurrent works only on the innermost level, so for a buried one the highlight
                // is set directly and the levels above are lifted off for the redraw.
                lv.current = step.item;
                RedrawOpenLevel(menu, step.level);
            }
        } else {
            // Set before showing, so the level appears with the right highlight; the entry is
            // known to be enabled, so ValidateCurrent keeps it.
            menu->levels[step.level].current = step.item;
            ShowLevel(menu, step.level, true);
        }
    }
    menu->pulledDown = menu->open.size() > 1;
}

std::int32_t MenuChoice(Menu menu, char &lastKey) {
    if (!Usable(menu) || menu->levels.empty()) {
        // Nothing to choose from: leave as if Esc had been pressed, so no caller loops.
        lastKey = static_cast<char>(Key::CharOf(Key::Esc));
        if (menu) menu->lastKeyCode = Key::Esc;
        return 0;
    }
    if (menu->open.empty())
        ShowLevel(menu, 0, true);
    else
        RedrawOpenLevel(menu, menu->open.back());

    bool quickPrefix = false; // Ctrl-Q seen, waiting for R or C
    for (;;) {
        const std::uint16_t code = ReadKeyCode();
        const std::uint8_t ch = Key::CharOf(code);
        const std::uint8_t scan = Key::ScanOf(code);

        if (quickPrefix) {
            // By key position, so that the Cyrillic layout works as well.
            quickPrefix = false;
            if (scan == Key::ScanOf(Key::Ctrl('R')))
                MoveToEnd(menu, false);
            else if (scan == Key::ScanOf(Key::Ctrl('C')))
                MoveToEnd(menu, true);
            // Whatever follows Ctrl-Q is used up here, even Esc or a select key.
            continue;
        }
        // Tested before the usual actions, so a select key loses its ordinary meaning. It ends the
        // choice even on an entry with a submenu.
        if (std::find(menu->selectKeys.begin(), menu->selectKeys.end(), code) !=
            menu->selectKeys.end())
            return Finish(menu, lastKey, code, static_cast<char>(ch), CurrentCommand(menu));

        const MenuAction action = ActionOf(code);
        if (action == QuickPrefix) quickPrefix = true;

        switch (action) {
        case Left:
            MoveSideways(menu, -1);
            break;
        case Right:
            MoveSideways(menu, +1);
            break;
        case Up:
            MoveUpDown(menu, -1);
            break;
        case Down:
            MoveUpDown(menu, +1);
            break;
        case Home:
            MoveToEnd(menu, false);
            break;
        case End:
            MoveToEnd(menu, true);
            break;
        case Escape:
            // Esc closes one level at a time and ends the choice only at the top level.
            if (menu->open.size() > 1) {
                HideInnermost(menu, true);
                break;
            }
            return Finish(menu, lastKey, code, static_cast<char>(Key::CharOf(Key::Esc)),
                          CurrentCommand(menu));
        case Hot: {
            int item = HotLetterItem(menu, static_cast<char>(ch));
            if (item < 0) break;
            // The highlight moves first because the Enter case, entered next, acts on the
            // highlighted entry. A hot letter thus chooses at once.
            SetCurrent(menu, item);
            [[fallthrough]];
        }
        case Enter: {
            const MenuLevelRec &lv = Innermost(menu);
            if (lv.current < 0) break;
            if (lv.items[lv.current].sublevel >= 0) {
                OpenCurrentSubmenu(menu);
                break;
            }
            return Finish(menu, lastKey, code, static_cast<char>(Key::CharOf(Key::Enter)),
                          lv.items[lv.current].command);
        }
        case None:
        case QuickPrefix:
            break;
        }
    }
}

std::uint16_t MenuLastKeyCode(Menu menu) {
    return menu ? menu->lastKeyCode : 0;
}

void EraseMenu(Menu menu) {
    // Each call takes off one level, so a menu with three open levels needs three calls.
    if (Usable(menu) && !menu->open.empty()) HideInnermost(menu, true);
}

void EnableMenuItem(Menu menu, std::int32_t command) {
    SetItemEnabled(menu, command, true);
}
void DisableMenuItem(Menu menu, std::int32_t command) {
    SetItemEnabled(menu, command, false);
}

void SetMenuKeepPulledDown(Menu menu, bool on) {
    if (Usable(menu)) menu->keepPulledDown = on;
}

int OpenMenuLevelCount(Menu menu) {
    return menu ? static_cast<int>(menu->open.size()) : 0;
}

// An unknown command gives false, just like a disabled entry.
bool MenuItemEnabled(Menu menu, std::int32_t command) {
    if (!Usable(menu)) return false;
    ItemRef ref = FindCommand(menu, command);
    return ref.level >= 0 && menu->levels[ref.level].items[ref.item].enabled;
}
