// A small engine of item groups: a column of lines in the current window,
// each a radio button, a check box or an edit field. The engine knows
// nothing of what the items stand for; it reads and stores them one at a
// time through the group's callback.
#pragma once
#include <cstdint>
#include <string>

enum OptionItemKind : std::uint8_t { RadioItem = 0, CheckItem = 1, FieldItem = 2 };
// The State of a FieldItem says which kind of field it is.
enum OptionFieldKind : std::uint8_t { NumberField = 0, TextField = 1 };

struct OptionItemRecord {
    std::string Label; // shown after the prefix, or before a field's value
    OptionItemKind Kind;
    std::uint8_t State; // radio/check: 1 on, 0 off; field: OptionFieldKind
    // NumberField
    std::uint8_t Minimum, Maximum, Value;
    // TextField: at most Width characters, shown Width + 1 cells wide
    std::string Text;
    std::uint8_t Width;
};

// The one item the callbacks fill and the engine reads.
extern OptionItemRecord OptionItem;

// Store false: fill item number index (from 1) of the group; store true:
// take the item's state or value back.
using OptionItemProc = void (*)(std::uint8_t index, OptionItemRecord &item, bool store);
extern OptionItemProc CurrentItemProc;

// Item lines, and field values (also while they are edited).
extern std::uint8_t OptionTextAttr;
extern std::uint8_t OptionFieldAttr;

enum GroupExit : std::uint8_t {
    ExitEnter = 1,
    ExitEsc = 2,
    ExitNextGroup = 3,
    ExitPrevGroup = 4,
};

// Draws the count item lines of the group whose first line is at window
// (column, row), through CurrentItemProc.
void DrawOptionGroup(std::uint8_t column, std::uint8_t row, std::uint8_t count);
// Lets the user work in the group (first item current) until Enter, Esc,
// Tab or Shift-Tab leaves it; gives the GroupExit.
std::uint8_t RunOptionGroup(std::uint8_t column, std::uint8_t row, std::uint8_t count);

// Steps of the running group, on its current item (in OptionItem).
void SelectRadioItem();
// Both give true when the edit was escaped; the item's value is then as before.
bool EditNumberItem();
bool EditTextItem();

// Once at program start: every line editor takes window-relative positions.
void InitOptionGroups();
