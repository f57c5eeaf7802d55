// Loading a text file into pages: reads it line by line, expands tabs, wraps
// (or cuts) lines longer than 100 characters, fills buffer side 0 and stores
// every finished page, with a progress bar in WaitWindow. The outcome is in
// Document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/loaded_text.h"
#include "document/long_lines.h"
#include "document/text_encoding.h"

// How the texts are read, as the command line asked (--encoding=,
// --long-lines=, --strip-ansi): part of the run's options, kept where they
// were made.
struct LoadOptions {
    TextEncoding encoding = TextEncoding::Auto;
    LongLineRule longLines = LongLineRule::Wrap;
    // A text's ANSI escape sequences (ESC [ ... letter: colours, the erasing
    // of a line) go whole as it is read; else they are shown as written, the
    // ESC as its DOS picture (and '?' in the CP866 stream, since a printer
    // would obey it).
    bool stripAnsi = false;
};
// The options every load from now on reads (nullptr: the defaults).
void UseLoadOptions(const LoadOptions *options);

// Where the wrap rule breaks a text's lines: the line width less the left
// margin, so that no body line with its margin runs past its page.
std::size_t WrapWidth();
// Whether the loaded text was cut into pages for other settings than the
// current ones (the page length, or under the wrap rule the left margin).
bool LoadedForOtherSettings(std::uint8_t linesBefore);

// The text the record names (NamedText) becomes Document, loaded.
void LoadText(const LoadedText &named);
// name: a host path as given on the command line, or a DOS name from the file list.
void LoadText(const std::string &name);
// The loaded text read again from its file and cut into pages of the
// current length, as a new load of the same file.
void ReloadText();
// Of the last load, when its text was converted: "Из UTF-8; без места в
// CP866: 3" (CP866); "Из CP1251 (догадка); без места: 0" or "CP866
// (догадка)" when it was told from little evidence; empty for a text read as
// CP866 without a doubt. Without cp866Destination (the pages go where they
// are drawn as written, as into a PDF) the count of characters without a
// place in CP866 is left out: "Из UTF-8".
std::string ConversionNote(bool cp866Destination = true);
// Of the last load, when lines were longer than a body line: "Перенесено
// длинных строк: 12" (or "Обрезано ..." under the cut rule); else empty.
std::string LongLinesNote();
// Both notes for one row of the information panel: either alone as it is,
// both in their short forms ("UTF-8; без места: 3; перенесено: 12", a
// guessed encoding with a question mark: "CP1251?; ..."), the count left
// out as in ConversionNote.
std::string LoadNotes(bool cp866Destination = true);
// 30 cells: (bytesRead * 30) div fileSize full blocks, the rest light shade.
// A size of 0 or less (not known) gives no full block.
std::string ProgressBar(long bytesRead, long fileSize);
