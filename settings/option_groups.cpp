/*
 * Draws a group of item lines and runs the key loop that moves among them, toggles them and edits
 * their fields. Every item passes through the one shared OptionItem: CurrentItemProc fills it, a
 * step changes it, and CurrentItemProc takes it back. The caller must therefore set
 * CurrentItemProc before drawing or running a group. Reading another item overwrites OptionItem,
 * so the code reads the current one again before working on it.
 */
#include "settings/option_groups.h"

#include "base/strings.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/screen.h"
#include "ui/text_output.h"

// The record is reused without being cleared: a field the callback does not set keeps what an
// earlier item left there, so only the fields belonging to the item's Kind mean anything.
OptionItemRecord OptionItem{};
OptionItemProc CurrentItemProc = nullptr;
std::uint8_t OptionTextAttr = 0x1F;
std::uint8_t OptionFieldAttr = 0x0F;

namespace {
// The group RunOptionGroup is working in.
std::uint8_t GroupColumn = 1;
std::uint8_t GroupRow = 1;
std::uint8_t GroupCount = 1;
std::uint8_t Current = 1;

constexpr char FieldMark = 0x01; // WriteColoured: switches to the field colour and back

void ReadItem(std::uint8_t index) {
    CurrentItemProc(index, OptionItem, false);
}
void StoreItem(std::uint8_t index) {
    CurrentItemProc(index, OptionItem, true);
}

int DigitsOf(int n) {
    return static_cast<int>(NumberToText(n).size());
}

// Both states take four cells, so a redraw after a toggle covers the old prefix exactly.
std::string Prefix(const OptionItemRecord &item) {
    if (item.Kind == CheckItem) return item.State ? "[X] " : "[ ] ";
    return item.State ? std::string("(\x07) ") : std::string("( ) ");
}

std::string ItemLine(const OptionItemRecord &item) {
    if (item.Kind != FieldItem) return Prefix(item) + item.Label;
    std::string value;
    if (item.State == NumberField) {
        // The width comes from Maximum, not from the value, so the field keeps its size while the
        // number changes: a maximum of 53 gives three cells for 5 as well as for 53.
        value = CenterText(NumberToText(item.Value), DigitsOf(item.Maximum) + 1);
    } else {
        // A text longer than the field (only a settings file brings one) is
        // shown cut at the field's end, inside the window's frame.
        value = Cut(PadRight(item.Text, item.Width + 1), item.Width + 1u);
    }
    return item.Label + FieldMark + value + FieldMark;
}

// Cuts a line for WriteColoured so that it takes at most cells cells.
std::string ClipColoured(const std::string &line, int cells) {
    std::string out;
    int used = 0;
    for (char c : line) {
        auto b = static_cast<std::uint8_t>(c);
        bool mark = b >= 1 && b <= 3;
        // With cells = 5, "ab", a mark, "cdefg" and a mark become "ab", the mark, "cde" and the
        // closing mark.
        if (!mark && used >= cells) continue; // marks still switch colours back
        if (!mark) ++used;
        out.push_back(c);
    }
    return out;
}

// The cells from window column col to the window's right edge.
int RoomFrom(int col) {
    return Video.window.x2 - (Video.window.x1 + col - 1) + 1;
}

// Valid only while OptionItem holds the current item. The colour mark takes no cell, so in column
// 2 a label of 18 characters puts the field at column 20.
int FieldColumn() {
    return GroupColumn + static_cast<int>(OptionItem.Label.size());
}
int ItemRow() {
    return GroupRow + Current - 1;
}
} // namespace

void DrawOptionGroup(std::uint8_t column, std::uint8_t row, std::uint8_t count) {
    const std::uint8_t attrs[4] = {OptionTextAttr, OptionFieldAttr, OptionTextAttr, OptionTextAttr};
    for (std::uint8_t i = 1; i <= count; ++i) {
        ReadItem(i);
        std::string line = ClipColoured(ItemLine(OptionItem), RoomFrom(column));
        WriteColoured(line, row + i - 1, column, attrs);
    }
}

// Stores every radio item, those switched off too, in index order: with three items and the second
// current, the callback receives 0, 1, 0. Callbacks may rely on getting the off states. Items of
// other kinds in the group are left alone.
void SelectRadioItem() {
    for (std::uint8_t i = 1; i <= GroupCount; ++i) {
        ReadItem(i);
        if (OptionItem.Kind != RadioItem) continue;
        OptionItem.State = i == Current ? 1 : 0;
        StoreItem(i);
    }
    ReadItem(Current);
}

bool EditNumberItem() {
    bool escaped = false;
    std::int16_t value = OptionItem.Value;
    EditInteger("", ItemRow(), FieldColumn(), DigitsOf(OptionItem.Maximum), 0, OptionFieldAttr,
                OptionItem.Minimum, OptionItem.Maximum, escaped, value);
    // The narrowing relies on the edit keeping value between Minimum and Maximum, which both fit a
    // byte.
    if (!escaped) OptionItem.Value = static_cast<std::uint8_t>(value);
    return escaped;
}

bool EditTextItem() {
    bool escaped = false;
    std::string text = OptionItem.Text;
    EditString("", ItemRow(), FieldColumn(), OptionItem.Width, 0, OptionFieldAttr, OptionFieldAttr,
               escaped, text);
    if (!escaped) OptionItem.Text = text;
    return escaped;
}

std::uint8_t RunOptionGroup(std::uint8_t column, std::uint8_t row, std::uint8_t count) {
    // Inside a field these keys end the edit, keeping the text, and then
    // move as they do on any other item. A refused binding is ignored.
    MapEditKey(20, 1, Key::Up);
    MapEditKey(21, 1, Key::Down);
    MapEditKey(23, 1, Key::Tab);
    MapEditKey(22, 1, Key::ShiftTab);

    GroupColumn = column;
    GroupRow = row;
    // A count of 0 becomes 1, so that Current always has an item to stand on.
    GroupCount = count < 1 ? 1 : count;
    Current = 1;
    std::uint8_t exit = 0;
    HalfBlockCursor();
    while (exit == 0) {
        // Redrawing on each pass is what makes a stored change visible. It leaves the last item in
        // OptionItem, hence the ReadItem below.
        DrawOptionGroup(column, row, GroupCount);
        MoveCursor(column + 1, ItemRow());
        ReadItem(Current);
        std::uint16_t key;
        // A field opens for editing as soon as it becomes current. Its value is stored before the
        // key that ended the edit goes through the switch, so Enter, Tab or an arrow leaves with
        // the new text already kept.
        if (OptionItem.Kind == FieldItem) {
            bool escaped = OptionItem.State == NumberField ? EditNumberItem() : EditTextItem();
            if (escaped)
                exit = ExitEsc;
            else
                StoreItem(Current);
            key = EditLastKey;
        } else {
            key = ReadKeyCode();
        }
        switch (key) {
        case Key::Up:
            Current = Current == 1 ? GroupCount : Current - 1;
            break;
        case Key::Down:
            Current = Current == GroupCount ? 1 : Current + 1;
            break;
        case Key::Space:
            ReadItem(Current);
            if (OptionItem.Kind == RadioItem) {
                SelectRadioItem();
            } else if (OptionItem.Kind == CheckItem) {
                OptionItem.State = OptionItem.State ? 0 : 1;
                StoreItem(Current);
            }
            break;
        case Key::Enter:
            exit = ExitEnter;
            break;
        case Key::Esc:
            exit = ExitEsc;
            break;
        case Key::Tab:
            exit = ExitNextGroup;
            break;
        case Key::ShiftTab:
            exit = ExitPrevGroup;
            break;
        default:
            break;
        }
    }

    HideCursor();
    // The loop has no other way out, so the bindings made at the start are replaced here whichever
    // key ended the group.
    MapEditKey(0, 1, Key::Up);
    MapEditKey(0, 1, Key::Down);
    MapEditKey(0, 1, Key::ShiftTab);
    MapEditKey(0, 1, Key::Tab);
    return exit;
}

void InitOptionGroups() {
    EditWindowRelative = true;
}
