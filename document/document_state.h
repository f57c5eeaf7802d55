// What is loaded: the file's DOS name, its page count, and whether a usable
// text is loaded at all.
#pragma once
#include <cstdint>
#include <string>

#include "document/text_encoding.h"

constexpr int MaxPages = 900;

struct DocumentStateRec {
    std::string DocumentName; // DOS form, at most 80 characters
    std::uint16_t PageCount;  // 0..900
    bool NoTextLoaded;
};

// Of the last load: the path it opened (a new page length reads it again),
// the encoding the text came in, the characters that had no place in CP866,
// and whether the text went on past the store's last page.
struct TextSourceRec {
    std::string Path;
    TextEncoding Encoding = TextEncoding::Cp866;
    unsigned long UnplacedChars = 0;
    bool CutAtPageLimit = false;
};

extern DocumentStateRec Document;
extern TextSourceRec TextSource;
