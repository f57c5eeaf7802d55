// What is loaded: the file's DOS name, its page count, and whether a usable
// text is loaded at all.
#pragma once
#include <cstdint>
#include <string>

constexpr int MaxPages = 900;

struct DocumentStateRec {
    std::string DocumentName; // DOS form, at most 80 characters
    std::uint16_t PageCount;  // 0..900
    bool NoTextLoaded;
};

extern DocumentStateRec Document;
