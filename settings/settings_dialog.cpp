/*
 * Shows the working modes in one window and lets the user change them group by group. Each
 * callback translates between an item and a field of the global Settings, and a store changes
 * Settings at once. SettingsDialog therefore takes a copy first and puts it back on Esc, while
 * Enter simply leaves the changes standing. Nothing here writes the settings file.
 */
#include "settings/settings_dialog.h"

#include "base/cp866.h"
#include "base/strings.h"
#include "session/messages.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/text_output.h"

namespace {
constexpr std::uint8_t HeadTextWidth = 55;

void NumberItem(OptionItemRecord &item, int label, std::uint8_t min, std::uint8_t max,
                std::uint8_t value) {
    item.Label = OptionLabels(label);
    item.Kind = FieldItem;
    item.State = NumberField;
    item.Minimum = min;
    item.Maximum = max;
    item.Value = value;
}

void ToggleItem(OptionItemRecord &item, OptionItemKind kind, int label, bool on) {
    item.Label = OptionLabels(label);
    item.Kind = kind;
    item.State = on ? 1 : 0;
}

struct Group {
    OptionItemProc proc;
    std::uint8_t column, row, count;
};

// The order is the order Tab follows. Each count must match the indexes its callback answers,
// since an index it ignores would leave the previous item in OptionItem and draw that again.
const Group Groups[5] = {
    {PageLayoutItems, 2, 2, 2}, {NumberingItems, 29, 2, 3},  {HeadTextItems, 2, 8, 2},
    {HeadAlignItems, 2, 12, 3}, {HeadPlaceItems, 29, 12, 2},
};

void DrawFrame() {
    const std::uint8_t attrs[4] = {0x1F, 0x1E, 0x1F, 0x1F};
    std::string caption = std::string("\x01") + " Колонтитул "_cp + "\x01";
    // The two colour marks count in the 71 but take no cell: 69 visible cells and the two end
    // pieces make 71, the width of ModesWindow from column 6 to 76.
    std::string divider = "\xC7" + CenterWithChar(caption, '\xC4', 71) + "\xB6";
    WriteColoured(divider, 6, 0, attrs);
    WriteInWindow("Выравнивать"_cp, 11, 6, 0x1E);
    WriteInWindow("Располагать"_cp, 11, 33, 0x1E);
}
} // namespace

const std::string &OptionLabels(int index) {
    static const std::string labels[13] = {
        "",
        "Строк на странице "_cp,
        "Левый отступ "_cp,
        "Нумеровать страницы"_cp,
        "На первой странице номер не печатать"_cp,
        "Вести нумерацию с номера "_cp,
        "Колонтитул "_cp,
        "Подчеркиватъ"_cp,
        "По левому полю"_cp,
        "По правому полю"_cp,
        "По центру"_cp,
        "Вверху страницы"_cp,
        "Внизу страницы"_cp,
    };
    // An index outside 1..12 falls back to entry 0 instead of reading past the table.
    return labels[index >= 1 && index <= 12 ? index : 0];
}

// The limits 1..53 and 0..10 are those SettingsUsable checks. Wider ones here would let the user
// save a file that the next load rejects, putting all the defaults in its place.
void PageLayoutItems(std::uint8_t index, OptionItemRecord &item, bool store) {
    if (index == 1) {
        if (store)
            Settings.LinesPerPage = item.Value;
        else
            NumberItem(item, 1, 1, 53, Settings.LinesPerPage);
    } else if (index == 2) {
        if (store)
            Settings.LeftMargin = item.Value;
        else
            NumberItem(item, 2, 0, 10, Settings.LeftMargin);
    }
}

// For the third item the byte holds one less than the number shown: entering 5 stores 4, and the
// top value 255 stores 254, the largest offset SettingsUsable accepts.
void NumberingItems(std::uint8_t index, OptionItemRecord &item, bool store) {
    if (index == 1) {
        if (store)
            Settings.NumberPages = item.State;
        else
            ToggleItem(item, CheckItem, 3, Settings.NumberPages);
    } else if (index == 2) {
        if (store)
            Settings.NoNumberOnFirstPage = item.State;
        else
            ToggleItem(item, CheckItem, 4, Settings.NoNumberOnFirstPage);
    } else if (index == 3) {
        // Shown and edited as the number of the first page, 1..255.
        if (store)
            Settings.NumberOffset = static_cast<std::uint8_t>(item.Value - 1);
        else
            NumberItem(item, 5, 1, 255, static_cast<std::uint8_t>(Settings.NumberOffset + 1));
    }
}

void HeadTextItems(std::uint8_t index, OptionItemRecord &item, bool store) {
    if (index == 1) {
        if (store) {
            // The cut keeps the text within the 117 characters the record's slot holds. This store
            // also runs when the user merely passes through the field without typing.
            Settings.HeadText.assign(Cut(item.Text, 117));
        } else {
            item.Label = OptionLabels(6);
            item.Kind = FieldItem;
            item.State = TextField;
            item.Text = Settings.HeadText.str();
            item.Width = HeadTextWidth;
        }
    } else if (index == 2) {
        if (store)
            Settings.UnderlineHead = item.State;
        else
            ToggleItem(item, CheckItem, 7, Settings.UnderlineHead);
    }
}

void HeadAlignItems(std::uint8_t index, OptionItemRecord &item, bool store) {
    if (index < 1 || index > 3) return;
    if (store) {
        // Off states must be ignored, because SelectRadioItem stores all three buttons in turn and
        // a later one would overwrite the choice. Choosing the second sends 0, 1, 0 and sets
        // HeadAlign to 1.
        if (item.State == 1) Settings.HeadAlign = static_cast<std::uint8_t>(index - 1);
    } else {
        ToggleItem(item, RadioItem, index + 7, Settings.HeadAlign == index - 1);
    }
}

void HeadPlaceItems(std::uint8_t index, OptionItemRecord &item, bool store) {
    if (index == 1) {
        if (store)
            Settings.HeadAtTop = item.State;
        else
            ToggleItem(item, RadioItem, 11, Settings.HeadAtTop != 0);
    } else if (index == 2) {
        // Selecting this one clears item 1, which stores the choice.
        if (!store) ToggleItem(item, RadioItem, 12, Settings.HeadAtTop == 0);
    }
}

void SettingsDialog() {
    const SettingsRecord backup = Settings;
    ShowWindowNoCursor(ModesWindow);
    DrawFrame();
    // RunOptionGroup draws only its own group, so all five are drawn here before the first one
    // takes the keys.
    for (const Group &g : Groups) {
        CurrentItemProc = g.proc;
        DrawOptionGroup(g.column, g.row, g.count);
    }
    int group = 0;
    std::uint8_t r;
    do {
        const Group &g = Groups[group];
        CurrentItemProc = g.proc;
        r = RunOptionGroup(g.column, g.row, g.count);
        if (r == ExitNextGroup) group = (group + 1) % 5;
        // Adding 4 steps back by one modulo 5 without going negative: from group 0 it gives 4, and
        // from 3 it gives 2.
        if (r == ExitPrevGroup) group = (group + 4) % 5;
    } while (r != ExitEnter && r != ExitEsc);
    ModesWindow = HideTopWindow();
    // Esc undoes the changes made in every group visited, not just those in the last one.
    if (r == ExitEsc) Settings = backup;
}
