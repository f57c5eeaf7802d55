// What is loaded: the file's DOS name, its page count, and whether a usable
// text is loaded at all.
#pragma once
#include <cstdint>
#include <string>

#include "document/long_lines.h"
#include "document/text_encoding.h"

constexpr int MaxPages = 900;

struct DocumentStateRec {
    std::string DocumentName; // DOS form, at most 80 characters
    std::uint16_t PageCount;  // 0..900
    bool NoTextLoaded;
};

// Of the last load: the path it opened (a new page length reads it again, or
// the spool of a text that came through a pipe),
// the encoding the text came in, the characters that had no place in CP866,
// whether the text went on past the store's last page, and how many lines
// were longer than a body line (wrapped or cut by the rule).
struct TextSourceRec {
    std::string Path;
    TextEncoding Encoding = TextEncoding::Cp866;
    unsigned long UnplacedChars = 0;
    bool CutAtPageLimit = false;
    unsigned long LongLines = 0;
    LongLineRule LongLinesRule = LongLineRule::Wrap;
    // A text from a pipe is kept in a spool as it is read (document/text_spool.h),
    // which a new page length reads again; -1 with the reason when it could not be kept.
    bool FromPipe = false;
    int Spool = -1;
    int SpoolError = 0;
};

extern DocumentStateRec Document;
extern TextSourceRec TextSource;
