/*
 * Pads, centres, trims, cuts and changes the case of byte strings, returning new strings and
 * leaving the arguments as they were. Widths and positions count bytes, which equal characters in
 * a single-byte code page such as CP866 but not in UTF-8. The padding helpers never shorten: a
 * text already at or over the width comes back whole.
 */
#include "base/strings.h"

#include <string>

std::string NumberToText(long value) {
    return std::to_string(value);
}

std::string PadWithChar(const std::string &s, char fill, int width) {
    // The size is compared as an int, so a negative width returns s; compared unsigned, it would
    // turn into a huge one.
    if (static_cast<int>(s.size()) >= width) return s;
    return s + std::string(static_cast<std::size_t>(width) - s.size(), fill);
}

std::string PadRight(const std::string &s, int width) {
    return PadWithChar(s, ' ', width);
}

std::string PadLeft(const std::string &s, int width) {
    if (static_cast<int>(s.size()) >= width) return s;
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string CenterWithChar(const std::string &s, char fill, int width) {
    int len = static_cast<int>(s.size());
    if (len >= width) return s;
    // An odd blank goes to the right: 5 bytes in a width of 8 get 1 before and 2 after.
    int before = (width - len) / 2;
    return std::string(static_cast<std::size_t>(before), fill) + s +
           std::string(static_cast<std::size_t>(width - len - before), fill);
}

std::string CenterText(const std::string &s, int width) {
    return CenterWithChar(s, ' ', width);
}

std::string TrimRight(const std::string &s) {
    std::size_t n = s.size();
    // Without the unsigned cast, CP866 letters from 0x80 up would be negative where char is
    // signed, and would be trimmed as blanks.
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 0x20)
        --n;
    return s.substr(0, n);
}

std::string ExpandTabs(const std::string &s, int tabWidth) {
    // The width test also keeps the division below from dividing by zero.
    if (s.find('\t') == std::string::npos || tabWidth <= 0) return s;
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        if (c == '\t') {
            // The next stop lies strictly beyond the text so far: with a width of 8, length 3 goes
            // to 8 and length 8 to 16. A line break does not restart the count.
            std::size_t next = (out.size() / tabWidth + 1) * tabWidth;
            out.append(next - out.size(), ' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string FileNameOnly(const std::string &path) {
    // A slash separates too; a path ending in a separator gives an empty name.
    std::size_t p = path.find_last_of("\\:/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FileExtension(const std::string &name) {
    // Dropping the directories first keeps a dot in one of them from being taken for the
    // extension's.
    std::string base = FileNameOnly(name);
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos) return std::string();
    return base.substr(dot + 1, 3);
}

char UpperCaseChar(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    // CP866 splits the lower case letters into two runs, so each has its own distance to the
    // capitals: 0xA0 goes to 0x80, 0xE0 to 0x90.
    if (b >= 0xA0 && b <= 0xAF) return static_cast<char>(b - 0x20);         // а..п
    if (b >= 0xE0 && b <= 0xEF) return static_cast<char>(b - 0x50);         // р..я
    if (b >= 0xF0 && b <= 0xF7 && (b & 1)) return static_cast<char>(b - 1); // ё є ї ў
    return c;
}

char LowerCaseChar(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
    if (b >= 0x80 && b <= 0x8F) return static_cast<char>(b + 0x20);
    if (b >= 0x90 && b <= 0x9F) return static_cast<char>(b + 0x50);
    // In these pairs the capital is the even byte and its small letter the odd one after it.
    if (b >= 0xF0 && b <= 0xF7 && !(b & 1)) return static_cast<char>(b + 1);
    return c;
}

std::string AsciiLowerCase(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string UpperCase(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        c = UpperCaseChar(c);
    return out;
}

std::string Cut(const std::string &s, std::size_t max) {
    return s.size() > max ? s.substr(0, max) : s;
}
