// The text that is loaded, as one record: its names, where it is read
// from, what reading it found, and its pages. The command line names a text
// before anything is loaded (the names are worked out once, there); the
// loader fills in the rest.
#pragma once
#include <cstdint>
#include <string>

#include "document/long_lines.h"
#include "document/text_encoding.h"

constexpr int MaxPages = 900;

struct LoadedText {
    std::string DocumentName{};  // DOS form, at most 80 characters (the panel's); see NamedText
    std::uint16_t PageCount = 0; // 0..900
    bool NoTextLoaded = true;
    std::string TypedName{}; // as the user gave it: the command line's word, the file list's name
    // Absolute host path, found once from the whole DOS name (the kept one
    // may be cut): what is opened, read again for a new page length, and
    // never overwritten by a print.
    std::string Path{};
    // What reading it found: the encoding and the line statistics.
    TextEncoding Encoding = TextEncoding::Cp866; // what the text came in
    bool EncodingGuessed = false;                // told from little evidence, which the notes say
    // What the pages' CP866 form prints as '?' (page_buffer.h): characters
    // with no place in CP866, and control codes.
    unsigned long UnplacedChars = 0;
    unsigned long ControlChars = 0;
    bool CutAtPageLimit = false; // the text went on past the store's last page
    unsigned long LongLines = 0; // lines longer than a body line, wrapped or cut
    LongLineRule LongLinesRule = LongLineRule::Wrap; // which of the two
    // The longest body line, its trailing blanks not counted (without the
    // left margin): what sets the type of a PDF or a queue's job.
    std::uint16_t WidestLine = 0;
    std::uint8_t WrappedAt = 100; // the body width the wrap rule broke lines at
    // The language its letters say, where they say one ("ru" for a text of
    // Cyrillic letters more than Latin ones; "zh", "ja" or "ko" for one of
    // ideographs, kana or hangul); empty where not known.
    std::string Language{};
    // The language whose forms its ideographs are drawn in, whatever
    // language the rest says: "ja" where kana are among them, "ko" where
    // hangul outnumber kana, "zh" where they stand alone; empty without any.
    std::string IdeographLanguage{};
    // A text from a pipe is kept in a spool as it is read (document/text_spool.h),
    // which a new page length reads again; -1 with the reason when it could not be kept.
    bool FromPipe = false;
    int Spool = -1;
    int SpoolError = 0;
};

extern LoadedText Document;

// Whether a text's DOS form is wanted: for the screen (the panel, the
// loader's window), or not, where nothing shows it (a print without the
// screen), and then an existing file named by a host path is found without
// a directory listed for its alias.
enum class DosForm : std::uint8_t { Shown, NotShown };
// The names of a text as typed (a host path of the command line, or a DOS
// name of the file list); nothing is opened. Without the DOS form
// DocumentName is left empty where the text's host path needs none.
LoadedText NamedText(const std::string &typed, DosForm dos = DosForm::Shown);
// Standard input as a text: "-" of a print without the screen.
LoadedText StandardInputText();
