// Line editors of the toolkit: one line of text or a number, edited in place
// in a field on the screen.
//
// The editor starts in insert mode with the cursor after the text. A
// character typed first replaces the whole old text; an editing key typed
// first keeps it. Enter accepts, Esc puts the old value back and sets
// escaped. Keys bound to an exit command (20..29) end the edit keeping the
// text; the keystroke that ended an edit, whichever it was, is EditLastKey.
#pragma once
#include <cstdint>
#include <string>

// Options, in force for every later edit.
extern bool EditTrimBlanks;     // trim blanks at both ends of an accepted text (default on)
extern bool EditCtrlAsLetters;  // show control characters as their letters (default on)
extern bool EditWindowRelative; // row and column inside the current window (default off)

// The keystroke that ended the last edit (Enter, Esc or a bound exit key).
extern std::uint16_t EditLastKey;

// Editing commands that keys can be bound to.
enum EditCommand : int {
    EditUnbind = 0, // takes the key (or key pair) out of the table
    EditCursorLeft = 1,
    EditCursorRight = 2,
    EditLineStart = 3,
    EditLineEnd = 4,
    EditWordLeft = 5,
    EditWordRight = 6,
    EditDeleteLeft = 7,
    EditDeleteChar = 8,
    EditToggleInsert = 9,
    EditLiteral = 10, // the next keystroke's character goes in as it is
    EditAccept = 11,
    EditAbort = 12,
    EditExitFirst = 20, // EditExitCommand: 20..29
    EditExitLast = 29,
};

// Binds one key, or a pair pressed one after the other (keyCount 2), to a
// command; a key already bound is rebound. Command 0 removes the binding.
// False for a command that does not exist, a key count other than 1 or 2,
// a full table, or an unbinding of keys that are not bound.
bool MapEditKey(int command, int keyCount, std::uint16_t key1, std::uint16_t key2 = 0);
// Puts the key table back as the toolkit starts with it.
void ResetEditKeys();

// Text of at most maxLength characters; the field is maxLength + 1 cells
// wide after the prompt. Control characters are drawn in ctrlAttr.
void EditString(const std::string &prompt, int row, int col, int maxLength, std::uint8_t promptAttr,
                std::uint8_t fieldAttr, std::uint8_t ctrlAttr, bool &escaped, std::string &text);

// Numbers of at most width characters, within min..max (any value of the
// type when min = max). A text that is not such a number is refused with a
// beep, or with "Invalid number. Press any key..." where prompt and field
// are 32 columns or more, and editing goes on.
void EditInteger(const std::string &prompt, int row, int col, int width, std::uint8_t promptAttr,
                 std::uint8_t fieldAttr, std::int16_t min, std::int16_t max, bool &escaped,
                 std::int16_t &value);
void EditNumber(const std::string &prompt, int row, int col, int width, std::uint8_t promptAttr,
                std::uint8_t fieldAttr, std::uint16_t min, std::uint16_t max, bool &escaped,
                std::uint16_t &value);

// The number a field's text stands for: blanks around it are allowed, a
// sign only where signed; false for anything else or a value outside
// min..max.
bool ParseEditNumber(const std::string &text, bool isSigned, long min, long max, long &value);
