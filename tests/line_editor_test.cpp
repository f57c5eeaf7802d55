/*
 * Runs the line editor and its number editors on a simulated keyboard and screen. A test queues
 * keys, calls an editor that reads them until one ends the edit, then checks the text, the last
 * key and the screen cells. The state is shared and global: key bindings, option flags, Video, the
 * key queue and the beep count. So keys must be queued before the editor is called, or a callback
 * set that supplies them once the queue is empty. The last test checks the number parser alone,
 * with no keys or screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/cp866.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/screen.h"

namespace {

class LineEditor : public ::testing::Test {
  protected:
    // Bindings and flags are globals that tests change and leave changed, so each test begins by
    // setting them itself. A new global option of the editor that tests alter needs its line here
    // too.
    void SetUp() override {
        ResetEditKeys();
        EditTrimBlanks = true;
        EditCtrlAsLetters = true;
        EditWindowRelative = false;
        HeadlessOnEmpty(nullptr);
    }
    // The callbacks queue keys and write to a test's static variables, so none may stay installed
    // for whatever runs next in the same process.
    void TearDown() override {
        ResetEditKeys();
        HeadlessOnEmpty(nullptr);
    }
};

// A key script item: a key code, or a text typed key by key.
struct Step {
    // An empty text marks the item as a key code, so the key counts only when text is empty;
    // Step("") would push key 0.
    std::uint16_t key = 0;
    std::string text;
    // Both constructors are implicit on purpose of the tables: a braced list such as {"x",
    // Key::Enter} mixes typed text and key codes freely.
    Step(std::uint16_t k) : key(k) {}
    Step(const char *s) : text(Utf8ToCp866(s)) {}
};

void Push(const std::vector<Step> &steps) {
    for (const Step &s : steps)
        if (s.text.empty())
            HeadlessPushKey(s.key);
        else
            HeadlessType(s.text);
}

struct Edited {
    std::string text;
    bool escaped;
};

// The initial text goes in through e.text and the result comes back in it. The field stands at row
// 3, column 5, without a prompt; EditLastKey and the screen are left for the caller to check after
// the return.
Edited EditText(const std::string &initial, int maxLength, const std::vector<Step> &steps) {
    Push(steps);
    Edited e{initial, false};
    EditString("", 3, 5, maxLength, 0x07, 0x0F, 0x0E, e.escaped, e.text);
    return e;
}

// The prefix that makes the next key a typed character, even Enter or Esc. Its own low byte is
// 0x10, so pressing it twice types 0x10.
const std::uint16_t CtrlP = 0x1910;

} // namespace

// The cursor starts after the last character: with "Page", Left then "x" gives "Pagxe". Whether
// the old text survives depends on the first key that means something to the editor: a character
// replaces it, an editing key keeps it, an unbound key decides nothing.
TEST_F(LineEditor, EditingKeys) {
    struct Case {
        const char *name;
        const char *initial;
        std::vector<Step> keys;
        const char *expected;
    };
    const Case cases[] = {
        {"a character first replaces the text", "Page", {"x", Key::Enter}, "x"},
        {"an editing key first keeps it", "Page", {Key::Left, "x", Key::Enter}, "Pagxe"},
        {"Home then insert", "Page", {Key::Home, "A", Key::Enter}, "APage"},
        {"Backspace first", "Page", {Key::Backspace, Key::Enter}, "Pag"},
        {"Backspace at the start does nothing",
         "ab",
         {Key::Home, Key::Backspace, Key::Enter},
         "ab"},
        {"Del at the cursor", "abc", {Key::Home, Key::Del, Key::Right, Key::Del, Key::Enter}, "b"},
        {"Del at the end does nothing", "abc", {Key::Del, Key::Enter}, "abc"},
        {"Right stops at the end", "ab", {Key::Right, Key::Right, "c", Key::Enter}, "abc"},
        {"End after Home", "ab", {Key::Home, Key::End, "c", Key::Enter}, "abc"},
        {"Ins overwrites", "abc", {Key::Home, Key::Ins, "XY", Key::Enter}, "XYc"},
        {"overwrite past the end appends", "ab", {Key::Ins, Key::Left, "XYZ", Key::Enter}, "aXYZ"},
        {"Ins twice inserts again", "ab", {Key::Home, Key::Ins, Key::Ins, "X", Key::Enter}, "Xab"},
        {"Ctrl-Left to the word start",
         "one two three",
         {Key::CtrlLeft, "X", Key::Enter},
         "one two Xthree"},
        {"Ctrl-Left over blanks", "one two  ", {Key::CtrlLeft, "X", Key::Enter}, "one Xtwo"},
        {"Ctrl-Right to the next word",
         "one two three",
         {Key::Home, Key::CtrlRight, "X", Key::Enter},
         "one Xtwo three"},
        {"Ctrl-Right at the last word goes to the end",
         "one two",
         {Key::Home, Key::CtrlRight, Key::CtrlRight, "X", Key::Enter},
         "one twoX"},
        {"Ctrl-P Ctrl-P types 0x10", "Page ", {Key::End, CtrlP, CtrlP, Key::Enter}, "Page \x10"},
        {"Ctrl-P Enter types CR", "", {CtrlP, Key::Enter, Key::Enter}, "\r"},
        {"Ctrl-P Esc types ESC", "a", {Key::End, CtrlP, Key::Esc, Key::Enter}, "a\x1b"},
        {"Ctrl-P as the first key replaces", "Page", {CtrlP, CtrlP, Key::Enter}, "\x10"},
        {"Ctrl-P then an arrow types nothing",
         "ab",
         {Key::End, CtrlP, Key::Left, "c", Key::Enter},
         "abc"},
        {"unbound keys are ignored and keep the text",
         "ab",
         {Key::F1, Key::Up, Key::Tab, Key::Enter},
         "ab"},
        {"unbound keys first do not count as the first key", "ab", {Key::F1, "z", Key::Enter}, "z"},
        {"Cyrillic enters as CP866", "", {"Привет, ёж", Key::Enter}, "Привет, ёж"},
        {"Ctrl-H is Backspace too", "ab", {0x2308, Key::Enter}, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The limit of 20 is above the length of every text in the table, so no case is cut by it.
        Edited e = EditText(Utf8ToCp866(c.initial), 20, c.keys);
        EXPECT_FALSE(e.escaped);
        // The expected text makes the trip to CP866 and back, so both sides went through the same
        // conversion and a failure prints as readable UTF-8.
        EXPECT_EQ(Cp866ToUtf8(e.text), Cp866ToUtf8(Utf8ToCp866(c.expected)));
        EXPECT_EQ(EditLastKey, Key::Enter);
        // An empty queue proves the edit ended at the script's last key and no sooner. For Ctrl-P
        // Enter Enter it shows that the first Enter was typed and only the second one ended the
        // edit.
        EXPECT_EQ(HeadlessPendingKeys(), 0u);
    }
}

// "zz" replaces "abc", Home and Del leave "z", and Esc must then undo all of it, in the variable
// and on the screen.
TEST_F(LineEditor, EscRestoresTheOldText) {
    Edited e = EditText("abc", 20, {"zz", Key::Home, Key::Del, Key::Esc});
    EXPECT_TRUE(e.escaped);
    EXPECT_EQ(e.text, "abc");
    EXPECT_EQ(EditLastKey, Key::Esc);
    EXPECT_EQ(ScreenRowUtf8(3, 5, 8), "abc ") << "the field shows the old text again";
}

// A full field refuses an insertion, so "x" at the start of "abc" is lost; overwriting does not
// lengthen the text and still works, giving "xbc".
TEST_F(LineEditor, MaximumLength) {
    EXPECT_EQ(EditText("", 3, {"abcdef", Key::Enter}).text, "abc");
    EXPECT_EQ(EditText("abc", 3, {Key::Home, "x", Key::Enter}).text, "abc");
    EXPECT_EQ(EditText("abc", 3, {Key::Home, Key::Ins, "x", Key::Enter}).text, "xbc");
}

TEST_F(LineEditor, BlanksTrimmedOnlyWhenAsked) {
    EXPECT_EQ(EditText("", 10, {"  a b  ", Key::Enter}).text, "a b");
    EditTrimBlanks = false;
    EXPECT_EQ(EditText("", 10, {"  a b  ", Key::Enter}).text, "  a b  ");
}

TEST_F(LineEditor, FieldAttributesCursorAndControlCharacters) {
    // Inspect the screen while the editor waits for its next key.
    static VideoState shown;
    // The callback runs when the queue is empty, that is while the editor waits, and must copy
    // Video before it pushes the Enter that ends the edit. Without captures it can reach only
    // statics, hence the static copy. It stays installed and serves the second edit below as well.
    HeadlessOnEmpty([] {
        shown = Video;
        HeadlessPushKey(Key::Enter);
    });
    HeadlessPushKeys({Key::End, CtrlP, CtrlP});
    std::string text = "ab";
    bool escaped;
    // The six-column prompt starts at column 5, so the field starts at 11 and takes 6 + 1 cells,
    // 11 to 17. "ab" and 0x10 fill 11 to 13, which leaves the cursor at 14.
    EditString("Name: ", 3, 5, 6, 0x07, 0x1F, 0x1E, escaped, text);
    EXPECT_EQ(text, "ab\x10");
    // Screen positions count from 1 and the cells array from 0: row 3 is index 2.
    auto cell = [](int col) { return shown.cells[2][col - 1]; };
    EXPECT_EQ(cell(5).ch, 'N');
    EXPECT_EQ(cell(5).attr, 0x07);
    EXPECT_EQ(cell(11).ch, 'a');
    EXPECT_EQ(cell(11).attr, 0x1F);
    // 0x10 + 0x40 is 0x50, the letter 'P'; the separate attribute 0x1E tells it from a typed P.
    EXPECT_EQ(cell(13).ch, 'P') << "a control character shown as its letter";
    EXPECT_EQ(cell(13).attr, 0x1E);
    for (int c = 14; c <= 17; ++c)
        EXPECT_EQ(cell(c), (Cell{' ', 0x1F})) << c;
    EXPECT_EQ(cell(18).attr, 0x07) << "the field is max length + 1 cells";
    EXPECT_EQ(shown.cursorX, 14);
    EXPECT_EQ(shown.cursorY, 3);
    EXPECT_EQ(shown.cursor, CursorShape::Normal);

    EditCtrlAsLetters = false;
    // A shape the editor does not use here for either mode, so finding it again afterwards proves
    // that it was put back.
    Video.cursor = CursorShape::Hidden;
    HeadlessPushKeys({Key::Ins});
    EditString("Name: ", 3, 5, 6, 0x07, 0x1F, 0x1E, escaped, text);
    EXPECT_EQ(shown.cells[2][12].ch, 0x10) << "shown as it is";
    EXPECT_EQ(shown.cursor, CursorShape::HalfBlock) << "overwrite mode";
    EXPECT_EQ(Video.cursor, CursorShape::Hidden) << "the cursor as the caller had it";
}

// The window's corner is column 11, row 6, so row 2, column 3 within it is row 6 + 2 - 1 = 7,
// column 11 + 3 - 1 = 13 on the screen. The field then spans 13 to 18. AttrAt takes the column
// first, ScreenRowUtf8 the row.
TEST_F(LineEditor, WindowRelativePositions) {
    Video.window = TextRect{11, 6, 40, 12};
    EditWindowRelative = true;
    HeadlessPushKeys({Key::Enter});
    std::string text = "xy";
    bool escaped;
    EditString("", 2, 3, 5, 0, 0x30, 0x30, escaped, text);
    EXPECT_EQ(ScreenRowUtf8(7, 13, 14), "xy");
    EXPECT_EQ(AttrAt(13, 7), 0x30);
    EXPECT_EQ(AttrAt(18, 7), 0x30);
}

TEST_F(LineEditor, TextLongerThanTheFieldIsKeptAndScrolled) {
    // Only a settings file brings such a text; the field scrolls over it.
    std::string longText;
    // Neighbouring letters differ, so a view scrolled one place too far would show up.
    for (int i = 0; i < 117; ++i)
        longText.push_back(static_cast<char>('a' + i % 26));
    static VideoState shown;
    // This one removes itself on its first run, because the later edits bring their own Enter.
    HeadlessOnEmpty([] {
        shown = Video;
        HeadlessOnEmpty(nullptr);
        HeadlessPushKey(Key::Enter);
    });
    EXPECT_EQ(EditText(longText, 10, {}).text, longText);
    // Of the field's 11 cells the last holds the cursor, at column 15, so columns 5 to 14 show the
    // last ten characters, 107 to 116.
    EXPECT_EQ(shown.cells[2][4].ch, longText[107]) << "the end of the text is in view";
    EXPECT_EQ(shown.cells[2][13].ch, longText[116]);
    EXPECT_EQ(shown.cursorX, 15);
    EXPECT_EQ(ScreenTextCp866(3, 5, 15), longText.substr(0, 11)) << "its start once done";
    // The limit of 10 stops additions but never shortens an overlong text: a typed character is
    // refused at either end, while Backspace still takes one away and leaves 116.
    EXPECT_EQ(EditText(longText, 10, {Key::End, "q", Key::Enter}).text, longText) << "no room";
    EXPECT_EQ(EditText(longText, 10, {"q", Key::Enter}).text, "q") << "typed first: replaced";
    EXPECT_EQ(EditText(longText, 10, {Key::Backspace, Key::Enter}).text, longText.substr(0, 116));
    EXPECT_EQ(EditText(longText, 10, {Key::Home, "Q", Key::Enter}).text, longText);
}

// MapEditKey takes a command, the number of keys (1 or 2) and the keys. Commands 20 and 29 end the
// edit as Enter does, and EditLastKey tells the caller which key it was; for a pair it holds the
// second.
TEST_F(LineEditor, BoundKeysEndTheEditKeepingTheText) {
    ASSERT_TRUE(MapEditKey(20, 1, Key::Up));
    ASSERT_TRUE(MapEditKey(29, 2, Key::Ctrl('K'), Key::Char('q')));
    Edited e = EditText("old", 10, {"new", Key::Up});
    EXPECT_FALSE(e.escaped);
    EXPECT_EQ(e.text, "new");
    EXPECT_EQ(EditLastKey, Key::Up);

    e = EditText("old", 10, {Key::End, Key::Ctrl('K'), Key::Char('q')});
    EXPECT_EQ(e.text, "old");
    EXPECT_EQ(EditLastKey, Key::Char('q'));
    // The first key of a pair followed by something else: that key counts alone.
    e = EditText("old", 10, {Key::End, Key::Ctrl('K'), Key::Char('x'), Key::Enter});
    EXPECT_EQ(e.text, "oldx");

    // Command 0 removes a binding. Up is then ignored, and the edit goes on to the Enter.
    ASSERT_TRUE(MapEditKey(0, 1, Key::Up));
    e = EditText("old", 10, {Key::Up, Key::Enter});
    EXPECT_EQ(EditLastKey, Key::Enter) << "unbound again";
    // A binding may also take an editing command: Ctrl-A goes to the start.
    ASSERT_TRUE(MapEditKey(EditLineStart, 1, Key::Ctrl('A')));
    EXPECT_EQ(EditText("old", 10, {Key::Ctrl('A'), "x", Key::Enter}).text, "xold");
}

TEST_F(LineEditor, KeyTableRefusals) {
    EXPECT_FALSE(MapEditKey(15, 1, Key::F1)) << "no such command";
    EXPECT_FALSE(MapEditKey(30, 1, Key::F1));
    EXPECT_FALSE(MapEditKey(20, 3, Key::F1));
    EXPECT_FALSE(MapEditKey(0, 1, Key::F1)) << "not bound";
    EXPECT_TRUE(MapEditKey(20, 1, Key::F1));
    EXPECT_TRUE(MapEditKey(21, 1, Key::F1)) << "rebinding takes no new entry";
    int added = 0;
    // Every pass uses a new key code, so each takes a new entry until the table refuses; the bound
    // of 1000 keeps the test from running on if it never did.
    while (MapEditKey(22, 1, static_cast<std::uint16_t>(0x6800 + added)) && added < 1000)
        ++added;
    EXPECT_LT(added, 1000) << "the table has an end";
    // The loop's first key gives up its entry, which the next new binding can take.
    EXPECT_TRUE(MapEditKey(0, 1, 0x6800));
    EXPECT_TRUE(MapEditKey(23, 1, Key::F10)) << "room again after an unbinding";
}

namespace {
struct NumberCase {
    const char *name;
    // Equal min and max switch the range check off: 5 and 5 accept -300.
    std::int16_t min, max, initial;
    std::vector<Step> keys;
    std::int16_t expected;
    int beeps;
};
} // namespace

// A refused number leaves the editor open on the text as typed, so the script goes on from there:
// "256" and Enter beep, Backspace leaves "25", and the second Enter accepts it.
TEST_F(LineEditor, IntegerEditorRefusesBadNumbers) {
    const NumberCase cases[] = {
        {"a number in range", 1, 255, 1, {"255", Key::Enter}, 255, 0},
        {"the old value kept", 1, 53, 53, {Key::Enter}, 53, 0},
        {"0 refused", 1, 255, 1, {"0", Key::Enter, Key::Backspace, "9", Key::Enter}, 9, 1},
        {"256 refused", 1, 255, 1, {"256", Key::Enter, Key::Backspace, Key::Enter}, 25, 1},
        {"abc refused",
         1,
         255,
         1,
         {"abc", Key::Enter, Key::Enter, Key::Backspace, Key::Backspace, Key::Backspace, "12",
          Key::Enter},
         12,
         2},
        {"empty refused", 0, 10, 4, {Key::Backspace, Key::Enter, "3", Key::Enter}, 3, 1},
        {"blanks around a number", 0, 10, 4, {" 7", Key::Enter}, 7, 0},
        {"a sign", -5, 5, 0, {"-5", Key::Enter}, -5, 0},
        {"min = max takes any value", 5, 5, 5, {"-300", Key::Enter}, -300, 0},
        {"min = max still wants a number",
         5,
         5,
         5,
         {"x", Key::Enter, Key::Backspace, "1", Key::Enter},
         1,
         1},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.name);
        Push(c.keys);
        // The beep count runs on from case to case, so only the difference is compared.
        int beepsBefore = HeadlessBeepCount();
        std::int16_t value = c.initial;
        // Starts as true so that the check below shows the editor itself cleared it.
        bool escaped = true;
        EditInteger("", 4, 10, 4, 0, 0x0F, c.min, c.max, escaped, value);
        EXPECT_FALSE(escaped);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(HeadlessBeepCount() - beepsBefore, c.beeps);
        EXPECT_EQ(HeadlessPendingKeys(), 0u);
    }
}

TEST_F(LineEditor, NumberEditorsOnBoundKeysAndEsc) {
    ASSERT_TRUE(MapEditKey(23, 1, Key::Tab));
    std::uint16_t value = 40;
    bool escaped;
    // A bound key ends the edit only with a valid number.
    HeadlessPushKeys({Key::Char('9'), Key::Char('9'), Key::Tab, Key::Backspace, Key::Tab});
    // 99 is above 50, so the first Tab is refused; Backspace leaves 9 and the second Tab ends the
    // edit.
    EditNumber("", 4, 10, 3, 0, 0x30, 1, 50, escaped, value);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(EditLastKey, Key::Tab);
    EXPECT_EQ(ScreenRowUtf8(4, 10, 13), "9   ");

    HeadlessPushKeys({Key::Char('7'), Key::Esc});
    EditNumber("", 4, 10, 3, 0, 0x30, 1, 50, escaped, value);
    EXPECT_TRUE(escaped);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(ScreenRowUtf8(4, 10, 13), "9   ");

    HeadlessPushKeys({Key::Char('6'), Key::Char('5'), Key::Char('5'), Key::Char('3'),
                      Key::Char('5'), Key::Enter});
    EditNumber("", 4, 10, 5, 0, 0x30, 0, 0, escaped, value);
    EXPECT_EQ(value, 65535) << "min = max: any unsigned 16-bit value";
}

TEST_F(LineEditor, InvalidNumberMessageOnlyWhereItFits) {
    static std::string shownRow;
    // Runs while the message is waiting for its key, which is when the row must be copied. F1 only
    // dismisses the message; Backspace then removes the "x" and "2" takes its place.
    HeadlessOnEmpty([] {
        shownRow = ScreenRowUtf8(5, 1, 40);
        HeadlessOnEmpty(nullptr);
        HeadlessPushKeys({Key::F1, Key::Backspace, Key::Char('2'), Key::Enter});
    });
    // The message is 32 characters long, exactly the prompt and the width together.
    const std::string prompt(29, '.'); // 29 + width 3 = 32 columns
    std::uint16_t value = 1;
    bool escaped;
    HeadlessPushKeys({Key::Char('x'), Key::Enter});
    int beeps = HeadlessBeepCount();
    EditNumber(prompt, 5, 1, 3, 0x07, 0x0F, 1, 9, escaped, value);
    EXPECT_EQ(shownRow.substr(0, 32), "Invalid number. Press any key...");
    EXPECT_EQ(HeadlessBeepCount(), beeps);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(ScreenRowUtf8(5, 1, 33), prompt + "2   ") << "prompt and field drawn again";

    // One column narrower: the beep instead.
    HeadlessPushKeys({Key::Char('x'), Key::Enter, Key::Backspace, Key::Char('3'), Key::Enter});
    // 28 + 3 = 31 columns are too few for the message. The beep waits for no key, so this script
    // has no key to dismiss it and Backspace edits at once.
    EditNumber(prompt.substr(1), 5, 1, 3, 0x07, 0x0F, 1, 9, escaped, value);
    EXPECT_EQ(HeadlessBeepCount(), beeps + 1);
    EXPECT_EQ(value, 3);
}

TEST(ParseEditNumber, Forms) {
    struct Case {
        const char *text;
        bool isSigned;
        bool ok;
        long value;
    };
    // The limits passed below are wide enough for -1, so "-1" without isSigned fails for its sign
    // and not for its range.
    const Case cases[] = {
        {"42", false, true, 42},   {" 42 ", false, true, 42}, {"-1", false, false, 0},
        {"-1", true, true, -1},    {"+3", true, true, 3},     {"4 2", false, false, 0},
        {"", false, false, 0},     {"-", true, false, 0},     {"99999999999", false, false, 0},
        {"0x10", false, false, 0},
    };
    for (const Case &c : cases) {
        long v = 0;
        EXPECT_EQ(ParseEditNumber(c.text, c.isSigned, -100000, 100000, v), c.ok) << c.text;
        // The value is compared only after a success; what a refusal leaves in v is not part of
        // the test.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
