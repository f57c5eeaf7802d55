/*
 * Drives the settings dialog on a headless screen with scripted keys, then compares the settings
 * record, the screen and the beeps with what is expected. A test hands a list of steps to
 * RunDialog, which queues them all before SettingsDialog starts to read. RunAndLook does the same
 * with a hook set: when the queue runs dry the screen is copied and one more key closes the
 * dialog. Settings, Video, the key queue and the hook are global, so the fixture resets settings
 * and hook before a test, and the loops over cases call SetDefaultSettings again for themselves.
 */
#include <gtest/gtest.h>

#include "tests/support/screen_text.h"
#include "tests/support/work_dir.h"

#include <cstring>
#include <functional>
#include <vector>

#include "base/cp866.h"
#include "session/window_set.h"
#include "settings/option_groups.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/screen.h"

namespace {

// Scan code in the high byte, character 0x10 in the low one. The head text field takes two presses
// to enter one NumberPlaceholder.
const std::uint16_t CtrlP = 0x1910;

class ModesDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureWindowSet();
        // As the program sets things up at start.
        InitOptionGroups();
        // DefaultScreen's colour map counts on these two values: 0x1F for the dialog's text, 0x0F
        // for its value fields.
        OptionTextAttr = 0x1F;
        OptionFieldAttr = 0x0F;
        EditTrimBlanks = false;
        EditCtrlAsLetters = false;
        ResetEditKeys();
        HeadlessOnEmpty(nullptr);
        SetDefaultSettings();
    }
    // If a dialog closes before its script runs out, Snapshot is still hooked; dropping it here
    // keeps it from pushing a key into a later test.
    void TearDown() override { HeadlessOnEmpty(nullptr); }
};

// A key script item: a key code, or a text typed key by key.
struct Step {
    // Counts only while text is empty: RunDialog decides by the text, so a step made from "" would
    // be pushed as key 0.
    std::uint16_t key = 0;
    std::string text;
    // Neither constructor is explicit, so that a braced list can mix key codes and strings.
    Step(std::uint16_t k) : key(k) {}
    Step(const char *s) : text(Utf8ToCp866(s)) {}
};

// The script has to close the dialog itself, with Enter or Esc, unless a hook supplies the last
// key. Keys still pending afterwards mean that the dialog closed too early.
void RunDialog(const std::vector<Step> &steps) {
    for (const Step &s : steps)
        if (s.text.empty())
            HeadlessPushKey(s.key);
        else
            HeadlessType(s.text);
    SettingsDialog();
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << "the dialog ended where the script did";
}

// The screen as it stood when the dialog waited after the script's keys.
VideoState Shown;
// Snapshot takes no arguments, so RunAndLook passes it the closing key through this variable.
std::uint16_t ThenKey = Key::Esc;
void Snapshot() {
    Shown = Video;
    // Unhooked first, so that the picture is taken once; the key pushed next is what lets the
    // waiting dialog go on and close.
    HeadlessOnEmpty(nullptr);
    HeadlessPushKey(ThenKey);
}

// The steps must leave the dialog open, or Snapshot does not run and the result is the picture of
// an earlier call. With the default Esc the changes shown are dropped again; pass Enter to keep
// them.
VideoState RunAndLook(const std::vector<Step> &steps, std::uint16_t then = Key::Esc) {
    ThenKey = then;
    HeadlessOnEmpty(Snapshot);
    RunDialog(steps);
    return Shown;
}

// Row and columns count from 1, and c2 is included: columns 19 to 74 give 56 characters. The row
// comes before the columns here, while Attr takes the column first.
std::string Text(const VideoState &v, int row, int c1, int c2) {
    std::string s;
    for (int c = c1; c <= c2; ++c)
        s.push_back(static_cast<char>(v.cells[row - 1][c - 1].ch));
    return Cp866ToUtf8(s);
}
std::uint8_t Attr(const VideoState &v, int col, int row) {
    return v.cells[row - 1][col - 1].attr;
}

SettingsRecord Defaults() {
    SettingsRecord r;
    SetDefaultSettings(r);
    return r;
}

} // namespace

TEST_F(ModesDialog, DefaultScreen) {
    VideoState before = Video;
    VideoState v = RunAndLook({});

    // Left, top, right, bottom, counted from 1 and inclusive: 71 columns by 17 rows, the size of
    // both pictures below.
    const ScreenRect dialog = {6, 5, 76, 21};
    EXPECT_EQ(WindowText(v, dialog), R"(
╔══════════════════════════════ Режимы ═══════════════════════════════╗
║                                                                     ║
║ Строк на странице 53       [X] Нумеровать страницы                  ║
║ Левый отступ  0            [ ] На первой странице номер не печатать ║
║                            Вести нумерацию с номера  1              ║
║                                                                     ║
╟──────────────────────────── Колонтитул ─────────────────────────────╢
║                                                                     ║
║ Колонтитул Page ►                                                   ║
║ [ ] Подчеркиватъ                                                    ║
║                                                                     ║
║     Выравнивать                Располагать                          ║
║ ( ) По левому полю         ( ) Вверху страницы                      ║
║ ( ) По правому полю        (•) Внизу страницы                       ║
║ (•) По центру                                                       ║
║                                                                     ║
╚═════════════════════════════════════════════════════════════════════╝
)");
    // Colours: the dialog 0x1F (.), values 0x0F (v), captions 0x1E (c).
    EXPECT_EQ(WindowAttrs(v, dialog, {{0x1F, '.'}, {0x0F, 'v'}, {0x1E, 'c'}}), R"(
...............................cccccccc................................
.......................................................................
....................vvv................................................
...............vvv.....................................................
......................................................vvvv.............
.......................................................................
.............................cccccccccccc..............................
.......................................................................
.............vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv..
.......................................................................
.......................................................................
......ccccccccccc................ccccccccccc...........................
.......................................................................
.......................................................................
.......................................................................
.......................................................................
.......................................................................
)");

    // The first field is being edited, its cursor after the value.
    EXPECT_EQ(v.cursorX, 28);
    // The value begins at column 26, so after the two digits of 53 the cursor is in 28; row 7 is
    // the third row of a dialog whose top is row 5.
    EXPECT_EQ(v.cursorY, 7);
    EXPECT_NE(v.cursor, CursorShape::Hidden);

    EXPECT_EQ(0, std::memcmp(before.cells, Video.cells, sizeof Video.cells)) << "all gone again";
    // Compares the cursor's shape, not its position.
    EXPECT_EQ(Video.cursor, before.cursor);
}

TEST_F(ModesDialog, CursorStandsOnTheMarkOfACheckBox) {
    VideoState v = RunAndLook({Key::Tab});
    // The box "[X]" begins at column 35, which puts its mark in 36.
    EXPECT_EQ(v.cursorX, 36);
    EXPECT_EQ(v.cursorY, 7);
    EXPECT_EQ(v.cursor, CursorShape::HalfBlock);
}

// The cases rest on five groups in Tab order: lines and margin; the numbering boxes and first
// number; head text and underline; alignment; place. Tab and Shift-Tab go round the groups and
// enter at the first item, Up and Down go round within one.
TEST_F(ModesDialog, MovingAndToggling) {
    struct Case {
        const char *name;
        std::vector<Step> keys;
        std::function<void(SettingsRecord &)> change; // from the defaults
    };
    const Case cases[] = {
        {"Tab to group 2, Space flips the check box",
         {Key::Tab, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.NumberPages = 0; }},
        {"Space twice flips back",
         {Key::Tab, Key::Space, Key::Space, Key::Enter},
         [](SettingsRecord &) {}},
        {"Shift-Tab in group 1 goes to group 5",
         {Key::ShiftTab, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.HeadAtTop = 1; }},
        {"Tab in group 5 goes to group 1",
         {Key::ShiftTab, Key::Tab, Key::Tab, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.NumberPages = 0; }},
        {"five Tabs come round",
         {Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Tab, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.NumberPages = 0; }},
        {"Up on the first item goes to the last",
         {Key::Tab, Key::Up, Key::Up, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.NoNumberOnFirstPage = 1; }},
        {"Down on the last item goes to the first",
         {Key::ShiftTab, Key::ShiftTab, Key::Down, Key::Down, Key::Down, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.HeadAlign = 0; }},
        {"re-entering a group starts at its first item",
         {Key::ShiftTab, Key::ShiftTab, Key::Down, Key::Tab, Key::ShiftTab, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.HeadAlign = 0; }},
        {"a radio button selects its value",
         {Key::ShiftTab, Key::ShiftTab, Key::Down, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.HeadAlign = 1; }},
        {"Space on the selected radio button keeps it",
         {Key::ShiftTab, Key::ShiftTab, Key::Up, Key::Space, Key::Space, Key::Enter},
         [](SettingsRecord &) {}},
        {"the top and then the bottom again",
         {Key::ShiftTab, Key::Space, Key::Down, Key::Space, Key::Enter},
         [](SettingsRecord &) {}},
        {"underline check box",
         {Key::Tab, Key::Tab, Key::Down, Key::Space, Key::Enter},
         [](SettingsRecord &r) { r.UnderlineHead = 1; }},
        {"other keys on a check box do nothing",
         {Key::Tab, Key::Char('x'), Key::Left, Key::Right, Key::F1, Key::Home, Key::Enter},
         [](SettingsRecord &) {}},
        {"a typed number is stored when the field is left",
         {"20", Key::Down, "7", Key::Up, Key::Enter},
         [](SettingsRecord &r) {
             // The field held 53 and the script erases nothing: the first character typed into a
             // field just entered replaces the old value.
             r.LinesPerPage = 20;
             r.LeftMargin = 7;
         }},
        {"Enter in a field keeps what was typed",
         {Key::Tab, Key::Tab, "Стр. ", CtrlP, CtrlP, Key::Enter},
         [](SettingsRecord &r) { r.HeadText.assign("Стр. "_cp + NumberPlaceholder); }},
        {"Space in a field is typed",
         {Key::Tab, Key::Tab, Key::End, Key::Space, "x", Key::Enter},
         [](SettingsRecord &r) {
             // End comes before the typing in this case, so the old text stays and " x" is added
             // to it.
             r.HeadText.assign(std::string("Page ") + NumberPlaceholder + " x");
         }},
        {"numbering start 1",
         {Key::Tab, Key::Up, "1", Key::Enter},
         [](SettingsRecord &r) { r.NumberOffset = 0; }},
        {"numbering start 255",
         {Key::Tab, Key::Up, "255", Key::Enter},
         [](SettingsRecord &r) { r.NumberOffset = 254; }},
        {"margin 10 and lines 53",
         {"53", Key::Down, "10", Key::Enter},
         [](SettingsRecord &r) { r.LeftMargin = 10; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaultSettings();
        int beeps = HeadlessBeepCount();
        RunDialog(c.keys);
        SettingsRecord want = Defaults();
        c.change(want);
        // Compares the whole record, so a change to a setting that the case does not name fails it
        // as well.
        EXPECT_EQ(0, std::memcmp(&Settings, &want, sizeof want));
        EXPECT_EQ(HeadlessBeepCount(), beeps);
    }
}

TEST_F(ModesDialog, RadioButtonsAreExclusiveOnTheScreen) {
    const ScreenRect groups = {8, 17, 53, 19}; // both groups of buttons
    // Space selects the left margin, and the Down after it shows that moving the cursor leaves the
    // selection where it was.
    VideoState v = RunAndLook({Key::ShiftTab, Key::ShiftTab, Key::Space, Key::Down});
    EXPECT_EQ(WindowText(v, groups), R"(
(•) По левому полю         ( ) Вверху страницы
( ) По правому полю        (•) Внизу страницы
( ) По центру
)");
    // The run before ended with Esc, so the alignment is back at the centre in this picture.
    v = RunAndLook({Key::ShiftTab, Key::Space, Key::Down});
    EXPECT_EQ(WindowText(v, groups), R"(
( ) По левому полю         (•) Вверху страницы
( ) По правому полю        ( ) Внизу страницы
(•) По центру
)");
}

// The first page number may be 1 to 255 and is stored less one, as 0 to 254. A bad value can be
// typed, but the field cannot be left with it.
TEST_F(ModesDialog, BadNumbersBeepAndStay) {
    struct Case {
        const char *typed;
        std::vector<Step> fix;
        std::uint8_t offset;
    };
    // The fixes work on the refused text, which stays in the field: Backspace turns 256 into 25,
    // stored as 24.
    const Case cases[] = {
        {"0", {Key::Backspace, "7"}, 6},
        {"256", {Key::Backspace}, 24},
        {"abc", {Key::Home, Key::Del, Key::Del, Key::Del, "9"}, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SetDefaultSettings();
        int beeps = HeadlessBeepCount();
        // Tab and Up land on the last item of group 2, the first page number. The next Enter, Up
        // and Tab are the three refusals; the Enter added last closes the dialog.
        std::vector<Step> keys = {Key::Tab, Key::Up, c.typed, Key::Enter, Key::Up, Key::Tab};
        keys.insert(keys.end(), c.fix.begin(), c.fix.end());
        keys.push_back(Key::Enter);
        RunDialog(keys);
        EXPECT_EQ(HeadlessBeepCount() - beeps, 3) << "Enter, Up and Tab refused";
        EXPECT_EQ(Settings.NumberOffset, c.offset);
    }
}

// The script changes all eight settings the dialog offers and ends on the first button of group 5,
// where the endings below take over.
TEST_F(ModesDialog, EscUndoesEverything) {
    const std::vector<Step> changes = {
        Key::Tab,      Key::Space,             // numbering off
        Key::ShiftTab, "20",       Key::Down,  // lines per page
        "5",           Key::Tab,               // margin
        Key::Up,       "9",        Key::Tab,   // numbering start
        "Глава",       Key::Down,  Key::Space, // head text, underline
        Key::Tab,      Key::Space,             // left alignment
        Key::Tab,      Key::Space,             // head at the top
    };
    struct Case {
        const char *name;
        std::vector<Step> ending;
    };
    // One Tab from group 5 comes round to the lines field, three reach the head text, so Esc also
    // meets a value still being typed.
    const Case cases[] = {
        {"Esc on a radio button", {Key::Esc}},
        {"Esc inside a number field", {Key::Tab, "42", Key::Esc}},
        {"Esc inside the text field", {Key::Tab, Key::Tab, Key::Tab, "abc", Key::Esc}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetDefaultSettings();
        Settings.LineWidth = 77; // not in the dialog, and kept either way
        SettingsRecord before = Settings;
        std::vector<Step> keys = changes;
        keys.insert(keys.end(), c.ending.begin(), c.ending.end());
        RunDialog(keys);
        EXPECT_EQ(0, std::memcmp(&Settings, &before, sizeof before));
    }

    // The same changes kept with Enter.
    SetDefaultSettings();
    std::vector<Step> keys = changes;
    keys.push_back(Key::Enter);
    RunDialog(keys);
    EXPECT_EQ(Settings.NumberPages, 0);
    EXPECT_EQ(Settings.LinesPerPage, 20);
    EXPECT_EQ(Settings.LeftMargin, 5);
    EXPECT_EQ(Settings.NumberOffset, 8);
    EXPECT_EQ(Settings.HeadText.str(), "Глава"_cp);
    EXPECT_EQ(Settings.UnderlineHead, 1);
    EXPECT_EQ(Settings.HeadAlign, 0);
    EXPECT_EQ(Settings.HeadAtTop, 1);
}

TEST_F(ModesDialog, HeadTextLimits) {
    // Typing stops at 55 characters, one less than the 56 cells of the field. Step copies the
    // text, so the temporary string need only last for this statement.
    RunDialog({Key::Tab, Key::Tab, std::string(60, 'w').c_str(), Key::Enter});
    EXPECT_EQ(Settings.HeadText.str(), std::string(55, 'w'));

    // A longer text from a file is shown cut inside the frame and kept
    // when the user passes through its field.
    std::string fromFile;
    // Neighbouring letters differ, so a text shifted by a single place would not pass for the
    // right one.
    for (int i = 0; i < 117; ++i)
        fromFile.push_back(static_cast<char>('A' + i % 26));
    Settings.HeadText.assign(fromFile);
    // Enters the text field twice and leaves it twice without typing. The closing key has to be
    // Enter: Esc would restore the record and hide a text cut by the field.
    VideoState v = RunAndLook({Key::Tab, Key::Tab, Key::Down, Key::Up, Key::Down}, Key::Enter);
    EXPECT_EQ(Settings.HeadText.str(), fromFile);
    EXPECT_EQ(Text(v, 13, 19, 74), fromFile.substr(0, 56));
    EXPECT_EQ(Text(v, 13, 75, 76), " ║");
    // The blank between field and frame keeps the dialog's colour, so the long text has not
    // spilled past column 74.
    EXPECT_EQ(Attr(v, 75, 13), 0x1F);
}

TEST_F(ModesDialog, EditorKeysAreFreeAgainAfterwards) {
    // SetUp has already called ResetEditKeys, so a binding found below would be one that this run
    // of the dialog left behind.
    RunDialog({Key::Tab, Key::Enter});
    EXPECT_FALSE(MapEditKey(0, 1, Key::Up)) << "the dialog took its bindings back";
    EXPECT_FALSE(MapEditKey(0, 1, Key::Tab));
}
