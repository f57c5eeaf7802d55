/*
 * Edits one line in place: the public calls lay out a field and hand it to RunEditor, which draws
 * it, reads a keystroke, looks up its command in the key table and changes the text until a key
 * ends the edit. Numbers take the same path as text, with a rule attached that must accept the
 * text before the edit may end. The key table and the option flags are shared by all edits, and
 * the table is filled with its defaults on first use. Layout is kept in absolute screen positions;
 * only placing the cursor converts back to the window.
 */
#include "ui/line_editor.h"

#include <algorithm>

#include "base/strings.h"
#include "ui/backend.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/text_output.h"

bool EditTrimBlanks = true;
bool EditCtrlAsLetters = true;
bool EditWindowRelative = false;
std::uint16_t EditLastKey = 0;

namespace {

// ---- The key table -------------------------------------------------------

struct Binding {
    // key2 counts only when count is 2; Find ignores it for single keys.
    std::uint16_t key1, key2;
    int count;
    int command;
};

constexpr int KeyTableSize = 40;
Binding Table[KeyTableSize];
// Also the number of entries in use, which sit packed from index 0.
int TableUsed = -1; // -1: not yet filled with the defaults

void FillDefaults() {
    const Binding defaults[] = {
        {Key::Left, 0, 1, EditCursorLeft},      {Key::Right, 0, 1, EditCursorRight},
        {Key::Home, 0, 1, EditLineStart},       {Key::End, 0, 1, EditLineEnd},
        {Key::CtrlLeft, 0, 1, EditWordLeft},    {Key::CtrlRight, 0, 1, EditWordRight},
        {Key::Backspace, 0, 1, EditDeleteLeft}, {Key::Del, 0, 1, EditDeleteChar},
        {Key::Ins, 0, 1, EditToggleInsert},     {Key::Ctrl('P'), 0, 1, EditLiteral},
        {Key::Enter, 0, 1, EditAccept},         {Key::Esc, 0, 1, EditAbort},
    };
    // Restarting the count at 0 discards earlier bindings, which is all that ResetEditKeys needs.
    TableUsed = 0;
    for (const Binding &b : defaults)
        Table[TableUsed++] = b;
}

void EnsureTable() {
    if (TableUsed < 0) FillDefaults();
}

// Commands 13 to 19 fall in the gap and are refused. EditUnbind is 0 and fails here too, so
// MapEditKey deals with it before asking.
bool ValidCommand(int command) {
    return (command >= EditCursorLeft && command <= EditAbort) ||
           (command >= EditExitFirst && command <= EditExitLast);
}

int Find(int count, std::uint16_t key1, std::uint16_t key2) {
    for (int i = 0; i < TableUsed; ++i)
        if (Table[i].count == count && Table[i].key1 == key1 &&
            (count == 1 || Table[i].key2 == key2))
            return i;
    return -1;
}

// The command of a single key: its exact code first; a control character
// also finds a binding of the same character on another key (Ctrl-H is
// Backspace, Ctrl-M is Enter), as keyboards differ in the scan codes they give.
int CommandOf(std::uint16_t key) {
    int i = Find(1, key, 0);
    if (i >= 0) return Table[i].command;
    std::uint8_t ch = Key::CharOf(key);
    // Only characters 1 to 31 may match by character alone. An extended key has character 0 and
    // would otherwise match every other extended key, such as Left for Right.
    if (ch == 0 || ch >= 0x20) return -1;
    for (int j = 0; j < TableUsed; ++j)
        if (Table[j].count == 1 && Key::CharOf(Table[j].key1) == ch) return Table[j].command;
    return -1;
}

// RunEditor asks this only for a key with no command of its own, so a single binding hides any
// pair that begins with the same key.
bool StartsPair(std::uint16_t key) {
    for (int i = 0; i < TableUsed; ++i)
        if (Table[i].count == 2 && Table[i].key1 == key) return true;
    return false;
}

// ---- The field on the screen ----------------------------------------------

struct Field {
    int row, col; // absolute position of the prompt
    int fieldCol; // absolute column of the field's first cell
    int cells;    // cells of the field shown
    std::string prompt;
    std::uint8_t promptAttr, fieldAttr, ctrlAttr;
    int maxLength;
};

Field MakeField(const std::string &prompt, int row, int col, int maxLength, std::uint8_t promptAttr,
                std::uint8_t fieldAttr, std::uint8_t ctrlAttr) {
    Field f;
    // The last column the field may use, counted from 1 like the others.
    int right = ScreenCols;
    if (EditWindowRelative) {
        row = Video.window.y1 + row - 1;
        col = Video.window.x1 + col - 1;
        right = Video.window.x2;
    }
    f.row = row;
    f.col = col;
    f.prompt = prompt;
    f.fieldCol = col + static_cast<int>(prompt.size());
    f.maxLength = std::clamp(maxLength, 0, 255);
    // One cell more than maxLength leaves room for the cursor after a full text. The right edge
    // cuts this down: fieldCol 15, maxLength 20 and right 30 give min(21, 16) = 16 cells, and
    // longer text scrolls. At least one cell remains even when the prompt fills the row.
    f.cells = std::max(1, std::min(f.maxLength + 1, right - f.fieldCol + 1));
    f.promptAttr = promptAttr;
    f.fieldAttr = fieldAttr;
    f.ctrlAttr = ctrlAttr;
    return f;
}

void DrawPrompt(const Field &f) {
    if (!f.prompt.empty()) WriteAt(f.prompt, f.row, f.col, f.promptAttr);
}

void DrawField(const Field &f, const std::string &text, std::size_t first) {
    // Every cell is written, with blanks past the end of the text, so characters left from a
    // longer text disappear.
    for (int i = 0; i < f.cells; ++i) {
        std::size_t at = first + static_cast<std::size_t>(i);
        std::uint8_t ch = ' ';
        std::uint8_t attr = f.fieldAttr;
        if (at < text.size()) {
            ch = static_cast<std::uint8_t>(text[at]);
            if (ch < 0x20) {
                attr = f.ctrlAttr;
                // Character 1 is shown as A, 2 as B; the text itself keeps the control character.
                if (EditCtrlAsLetters) ch = static_cast<std::uint8_t>(ch + 0x40);
            }
        }
        WriteAt(std::string(1, static_cast<char>(ch)), f.row, f.fieldCol + i, attr);
    }
}

// MoveCursor counts from 1 inside the window, so the absolute position is shifted: with x1 = 5,
// column 5 becomes 1.
void PlaceCursor(int absCol, int absRow) {
    MoveCursor(absCol - Video.window.x1 + 1, absRow - Video.window.y1 + 1);
}

// ---- Numbers ---------------------------------------------------------------

struct NumberRule {
    bool isSigned;
    long min, max;
    long value;   // the number accepted
    bool message; // refusals shown as a message instead of a beep
};

// Covers prompt and field with the message, waits for a key, then blanks both and redraws the
// prompt. The field's text and the cursor come back on the next round of RunEditor's loop. The key
// pressed here is used up and does no editing.
void ShowInvalidNumber(const Field &f) {
    int width = static_cast<int>(f.prompt.size()) + f.cells;
    WriteAt(PadRight("Invalid number. Press any key...", width), f.row, f.col, f.fieldAttr);
    HideCursor();
    ReadKeyCode();
    WriteAt(std::string(static_cast<std::size_t>(width), ' '), f.row, f.col, f.fieldAttr);
    DrawPrompt(f);
}

std::string TrimBlanks(const std::string &s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// ---- The editor ------------------------------------------------------------

struct EditState {
    std::string text;
    std::size_t cur = 0;
    std::size_t first = 0; // first character shown
    bool insert = true;
    // While true, the first character typed replaces the whole old text.
    bool fresh = true; // nothing typed or moved yet
};

void TypeChar(EditState &s, const Field &f, char ch) {
    if (s.fresh) {
        s.text.clear();
        s.cur = 0;
        s.fresh = false;
    }
    // Overwriting inside the text never lengthens it, so only the insert branch checks maxLength.
    // At the end of the text overwrite mode appends through that branch too; when the text is full
    // the character is dropped.
    if (!s.insert && s.cur < s.text.size()) {
        s.text[s.cur++] = ch;
    } else if (s.text.size() < static_cast<std::size_t>(f.maxLength)) {
        s.text.insert(s.cur, 1, ch);
        ++s.cur;
    }
}

void WordLeft(EditState &s) {
    if (s.cur == 0) return;
    // Stepping back first lets a cursor already at the start of a word reach the word before. In
    // "ab cd" from 3 it steps to the blank at 2, skips to 1, then stops at 0.
    --s.cur;
    while (s.cur > 0 && s.text[s.cur] == ' ')
        --s.cur;
    while (s.cur > 0 && s.text[s.cur - 1] != ' ')
        --s.cur;
}

// Passes the rest of the current word and then the blanks after it: in "ab cd" from 0 to 2, then
// to 3. After the last word it stops at the end of the text.
void WordRight(EditState &s) {
    std::size_t n = s.text.size();
    while (s.cur < n && s.text[s.cur] != ' ')
        ++s.cur;
    while (s.cur < n && s.text[s.cur] == ' ')
        ++s.cur;
}

// Carries out an editing command that stays in the field.
void Apply(EditState &s, int command) {
    switch (command) {
    case EditCursorLeft:
        if (s.cur > 0) --s.cur;
        break;
    case EditCursorRight:
        if (s.cur < s.text.size()) ++s.cur;
        break;
    case EditLineStart:
        s.cur = 0;
        break;
    case EditLineEnd:
        s.cur = s.text.size();
        break;
    case EditWordLeft:
        WordLeft(s);
        break;
    case EditWordRight:
        WordRight(s);
        break;
    case EditDeleteLeft:
        if (s.cur > 0) s.text.erase(--s.cur, 1);
        break;
    case EditDeleteChar:
        if (s.cur < s.text.size()) s.text.erase(s.cur, 1);
        break;
    case EditToggleInsert:
        s.insert = !s.insert;
        break;
    default:
        break;
    }
    // Any editing command, even toggling insert, keeps the old text from being replaced by the
    // next character.
    s.fresh = false;
}

void ScrollToCursor(EditState &s, const Field &f) {
    std::size_t cells = static_cast<std::size_t>(f.cells);
    if (s.cur < s.first) s.first = s.cur;
    // Brings the cursor into the last cell: with 10 cells and cur 12, first becomes 3.
    if (s.cur >= s.first + cells) s.first = s.cur - cells + 1;
    // Show as much of the text as fits once the cursor is in view.
    if (s.text.size() + 1 <= cells) s.first = 0;
}

// Whether the text may end the edit: a number must be valid; a refused one
// has been answered with a beep or the message.
bool MayFinish(EditState &s, const Field &f, NumberRule *rule) {
    if (!rule) {
        // The cursor is not adjusted, which does no harm because the edit ends right after.
        if (EditTrimBlanks) s.text = TrimBlanks(s.text);
        return true;
    }
    long v = 0;
    if (ParseEditNumber(s.text, rule->isSigned, rule->min, rule->max, v)) {
        rule->value = v;
        return true;
    }
    if (rule->message)
        ShowInvalidNumber(f);
    else
        Beep();
    return false;
}

// Runs the editor over text; gives true when it was escaped (text is then
// the old one again).
bool RunEditor(const Field &f, std::string &text, NumberRule *rule) {
    EnsureTable();
    EditState s;
    // The work is done on a copy; the caller's text stays as it was until the loop ends, so Esc
    // can restore it.
    s.text = text;
    s.cur = text.size();
    const CursorShape savedShape = Video.cursor;
    bool literal = false;
    bool escaped = false;
    DrawPrompt(f);
    for (;;) {
        ScrollToCursor(s, f);
        DrawField(f, s.text, s.first);
        if (s.insert)
            NormalCursor();
        else
            HalfBlockCursor();
        PlaceCursor(f.fieldCol + static_cast<int>(s.cur - s.first), f.row);

        std::uint16_t key = ReadKeyCode();
        // The keystroke after EditLiteral skips the command lookup, so Enter or Esc can go in as a
        // character. A key with character 0 types nothing but still uses up the literal state.
        if (literal) {
            literal = false;
            if (Key::CharOf(key) != 0) TypeChar(s, f, static_cast<char>(Key::CharOf(key)));
            continue;
        }
        int command = CommandOf(key);
        if (command < 0 && StartsPair(key)) {
            std::uint16_t second = ReadKeyCode();
            int i = Find(2, key, second);
            // When the two keys form no bound pair, the first is dropped and the second acts as if
            // pressed alone, as a command or as a character.
            command = i >= 0 ? Table[i].command : CommandOf(second);
            // From here the second key stands for the pair, so it is also what EditLastKey
            // reports.
            key = second;
        }

        if (command == EditAbort) {
            s.text = text;
            escaped = true;
        } else if (command == EditAccept || (command >= EditExitFirst && command <= EditExitLast)) {
            // A refused number goes back to the loop with the text and cursor kept for correction.
            if (!MayFinish(s, f, rule)) continue;
        } else if (command == EditLiteral) {
            literal = true;
            continue;
        } else if (command > 0) {
            Apply(s, command);
            continue;
        } else {
            std::uint8_t ch = Key::CharOf(key);
            // Ctrl-Backspace gives 0x7F; it types nothing.
            if (ch >= 0x20 && key != Key::CtrlBackspace) TypeChar(s, f, static_cast<char>(ch));
            continue;
        }
        EditLastKey = key;
        break;
    }
    text = s.text;
    // An accepted number is shown as written from its value, not as typed.
    if (rule && !escaped) text = NumberToText(rule->value);
    // Redrawn from the first character, so a scrolled field ends showing the start of its final
    // text.
    DrawField(f, text, 0);
    Video.cursor = savedShape;
    Touch();
    return escaped;
}

void EditNumeric(const std::string &prompt, int row, int col, int width, std::uint8_t promptAttr,
                 std::uint8_t fieldAttr, NumberRule &rule, bool &escaped, long &value) {
    Field f = MakeField(prompt, row, col, width, promptAttr, fieldAttr, fieldAttr);
    // The message is 32 characters long; a narrower prompt and field get the beep.
    rule.message = static_cast<int>(prompt.size()) + width >= 32;
    std::string text = NumberToText(value);
    escaped = RunEditor(f, text, &rule);
    // rule.value is set only by an accepted number, so after Esc the caller's value stays
    // untouched.
    if (!escaped) value = rule.value;
}

} // namespace

bool MapEditKey(int command, int keyCount, std::uint16_t key1, std::uint16_t key2) {
    // Must come first: with TableUsed still -1, adding a binding would write to index -1.
    EnsureTable();
    if (keyCount != 1 && keyCount != 2) return false;
    int i = Find(keyCount, key1, key2);
    if (command == EditUnbind) {
        if (i < 0) return false;
        // The last entry fills the gap to keep the table packed. This changes the order, which
        // matters only where CommandOf takes the first binding with the same control character.
        Table[i] = Table[--TableUsed];
        return true;
    }
    if (!ValidCommand(command)) return false;
    // Only a new binding needs room; rebinding works even when all 40 entries are in use.
    if (i < 0) {
        if (TableUsed >= KeyTableSize) return false;
        i = TableUsed++;
    }
    Table[i] = Binding{key1, keyCount == 2 ? key2 : std::uint16_t{0}, keyCount, command};
    return true;
}

void ResetEditKeys() {
    FillDefaults();
}

void EditString(const std::string &prompt, int row, int col, int maxLength, std::uint8_t promptAttr,
                std::uint8_t fieldAttr, std::uint8_t ctrlAttr, bool &escaped, std::string &text) {
    Field f = MakeField(prompt, row, col, maxLength, promptAttr, fieldAttr, ctrlAttr);
    escaped = RunEditor(f, text, nullptr);
}

void EditInteger(const std::string &prompt, int row, int col, int width, std::uint8_t promptAttr,
                 std::uint8_t fieldAttr, std::int16_t min, std::int16_t max, bool &escaped,
                 std::int16_t &value) {
    NumberRule rule{true, min, max, value, false};
    // Equal limits mean the whole range of the type, so a range of one single value cannot be
    // asked for.
    if (min == max) {
        rule.min = -32768;
        rule.max = 32767;
    }
    long v = value;
    EditNumeric(prompt, row, col, width, promptAttr, fieldAttr, rule, escaped, v);
    // The cast loses nothing: v is either the old value or a number checked against the limits.
    value = static_cast<std::int16_t>(v);
}

void EditNumber(const std::string &prompt, int row, int col, int width, std::uint8_t promptAttr,
                std::uint8_t fieldAttr, std::uint16_t min, std::uint16_t max, bool &escaped,
                std::uint16_t &value) {
    NumberRule rule{false, min, max, value, false};
    if (min == max) {
        rule.min = 0;
        rule.max = 65535;
    }
    long v = value;
    EditNumeric(prompt, row, col, width, promptAttr, fieldAttr, rule, escaped, v);
    value = static_cast<std::uint16_t>(v);
}

bool ParseEditNumber(const std::string &text, bool isSigned, long min, long max, long &value) {
    std::string t = TrimBlanks(text);
    std::size_t i = 0;
    bool negative = false;
    if (isSigned && i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // Refuses an empty or blank text as well as a sign with no digits.
    if (i == t.size()) return false;
    long v = 0;
    for (; i < t.size(); ++i) {
        // Without isSigned a leading sign is still in place here and is refused like any other
        // non-digit.
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Numbers above 1000000000 are refused whatever max is.
        if (v > 1000000000L) return false;
    }
    if (negative) v = -v;
    if (v < min || v > max) return false;
    // Written only on success; a refused text leaves the caller's value alone.
    value = v;
    return true;
}
