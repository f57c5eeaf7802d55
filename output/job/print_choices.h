// What the user chose for printing from the screen: the destination and the
// print options of the destination chooser's dialog, kept in a small text
// file of their own beside the settings file (which keeps its own size and
// layout) by " Записать режимы ", and taken at the next start unless the
// command line names them.
//
// The file is UTF-8 text, one choice a line, "name=value"; a line starting
// with # is a comment, and a name this program does not know is kept and
// written back as it was, so that a newer program's choices survive an older
// one's save. It is replaced whole through a temporary file beside it.
#pragma once
#include <string>
#include <utility>
#include <vector>

// An option of the chooser's dialog. Its name is the command line's option
// (--NAME=WORD) and the file's; its words are those the option takes, in the
// order the dialog steps through them, or none for an option whose value is
// typed (a number, a name), which the dialog edits on the field's row. A new
// choice is one line of PrintChoiceFields, such as
//     {"font", "Шрифт", {}},
// and the command line's option of that name reads what was chosen. A typed
// value may be checked as its option checks it (takes): one it refuses is
// refused in the dialog with a beep and, read from the file, is a line that
// cannot be used.
struct PrintChoiceField {
    const char *name;
    const char *label; // UTF-8, as the dialog shows it
    std::vector<const char *> words;
    bool (*takes)(const std::string &value) = nullptr;
};
// Whether the field takes the value: one of its words, or a typed value its
// check (if any) lets through; never an empty one.
bool PrintChoiceTakes(const PrintChoiceField &f, const std::string &value);
extern const std::vector<PrintChoiceField> PrintChoiceFields;

struct PrintChoicesRec {
    std::string printer; // a --printer= text; "" while none has been chosen
    // The dialog's words by field name; a field left out is the command
    // line's (or the program's) own.
    std::vector<std::pair<std::string, std::string>> values;
    // Lines of names this program does not know, as they were read.
    std::vector<std::string> foreign;
};

extern PrintChoicesRec PrintChoices;

// The value of a field ("" for none) and setting it ("" removes it).
std::string PrintChoiceValue(const PrintChoicesRec &c, const std::string &name);
void SetPrintChoice(PrintChoicesRec &c, const std::string &name, const std::string &value);

// The file beside the settings file.
std::string PrintChoicesFileName();

// The text of a file for c, and c read back from such a text: false (and
// bad the first line that could not be used, whose choice is dropped) for a
// line that is not name=value or a word a field does not take.
std::string BuildPrintChoicesFile(const PrintChoicesRec &c);
bool ParsePrintChoicesFile(const std::string &text, PrintChoicesRec &c, std::string &bad);

// Reads the file into PrintChoices where it exists; a file that cannot be
// read or holds a line that cannot be used is shown in the error box, and
// what could be used is kept.
void LoadPrintChoices();
// Writes PrintChoices (only when something was chosen, or a file is there
// to be kept up to date); problems are shown in the error box, and a failed
// save leaves the file as it was.
void SavePrintChoices();
