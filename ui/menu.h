// The pull-down menu system: a tree of levels, each a horizontal bar or a
// vertical box of entries. An entry either carries a command or opens the
// level hung under it. The tree is built once with the Add operations and
// then driven by MenuChoice; the open levels sit on the screen with their
// own save-under, like windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/screen.h"

// The eight attributes of a level, in the order AddSubmenu takes them.
enum MenuColour : int {
    MenuFrameColour,
    MenuTitleColour,
    MenuEntryColour,
    MenuHighlightColour,
    MenuHotColour,
    MenuHelpColour,
    MenuDisabledColour,
    MenuShadowColour,
    MenuColourCount
};

enum class MenuOrientation : std::uint8_t { Horizontal, Vertical };

// Six frame characters, all 0xFF: the level has no frame.
inline const std::string MenuNoFrame(6, '\xFF');

// Called with an entry's command and text before the entry is drawn; it may
// change the text shown (for example to show a current setting).
using MenuItemTextHook = void (*)(std::int32_t command, std::string &text);

// The engine's room: a build that goes beyond it counts as a memory shortage.
constexpr int MaxMenuLevels = 32;
constexpr int MaxMenuItemsPerLevel = 32;

struct MenuItemRec {
    std::string text;
    std::string help;
    int displayPos; // bar: column within the level; box: row within the level
    int hotPos;     // 1-based position of the hot letter in text
    std::int32_t command;
    bool enabled;
    int sublevel; // index of the level it opens, or -1
};

struct MenuLevelRec {
    int x1, y1;  // top-left corner as given to AddSubmenu
    int helpRow; // 0: no help line
    MenuOrientation orientation;
    bool framed;
    std::uint8_t frame[6]; // top-left, bottom-left, top-right, bottom-right, horizontal, vertical
    std::uint8_t colours[MenuColourCount];
    std::string title;
    int width; // SetMenuWidth; 0: from the entries
    bool explode, shadow, sound;
    int parent;     // level index, -1 for the top level
    int parentItem; // index of the entry in the parent that opens this level
    std::vector<MenuItemRec> items;
    int current; // remembered highlight, -1 when nothing can be highlighted

    // While the level is on the screen.
    bool shown;
    TextRect covered;            // the box and its shadow
    std::vector<Cell> under;     // cells of covered before the level was drawn
    std::vector<Cell> helpUnder; // its help row before the level was drawn
};

struct MenuRec {
    std::vector<MenuLevelRec> levels; // [0] is the top level
    std::vector<int> building;        // levels opened by AddSubmenu, not yet ended
    std::vector<int> open;            // levels on the screen, top level first
    std::vector<std::uint16_t> selectKeys;
    MenuItemTextHook hook;
    bool failed;         // a build ran out of room: every operation does nothing
    bool keepPulledDown; // submenus stay pulled down while moving along the bar
    bool pulledDown;     // moving along the bar opens the entry's submenu at once
    std::uint16_t lastKeyCode;
};

using Menu = MenuRec *;

// Building. NewMenu starts a menu and makes it the one the other build
// operations add to; nullptr when memory is short.
Menu NewMenu(const std::vector<std::uint16_t> &selectKeys, MenuItemTextHook hook);
// Opens a level: the top level when none exists yet, else under the entry
// added last to the level being built.
void AddSubmenu(int x, int y, int helpRow, MenuOrientation orientation, const std::string &frame,
                const std::uint8_t colours[MenuColourCount], const std::string &title);
void SetMenuWidth(int width);
void SetSubmenuEffects(bool explode, bool shadow, bool sound);
void AddMenuItem(const std::string &text, int displayPos, int hotPos, std::int32_t command,
                 const std::string &help);
void EndSubmenu();
// Frees a menu that is not on the screen any more.
void DisposeMenu(Menu &menu);

// Driving.
void ResetMenu(Menu menu);
void SelectMenuItem(Menu menu, std::int32_t command);
// Waits for the user's choice. Returns the command of an entry without a
// submenu (last key Enter, also after a hot letter, or the select key
// pressed), or on Esc with only the top level open the current top-level
// command (last key Esc). The chosen levels stay on the screen.
std::int32_t MenuChoice(Menu menu, char &lastKey);
// The whole keystroke that ended the last MenuChoice.
std::uint16_t MenuLastKeyCode(Menu menu);
void EraseMenu(Menu menu);
void EnableMenuItem(Menu menu, std::int32_t command);
void DisableMenuItem(Menu menu, std::int32_t command);
void SetMenuKeepPulledDown(Menu menu, bool on);

// For tests and callers that need to know what is on the screen.
int OpenMenuLevelCount(Menu menu);
bool MenuItemEnabled(Menu menu, std::int32_t command);
