// Small text files (a file of /proc, the font cache) read and written whole
// with the system's calls rather than the C++ streams, whose locales and
// facets the program would otherwise carry and set up at every start.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The whole of the file at path into text; false when it cannot be opened
// or a read fails (errno tells why).
bool ReadFileText(const std::string &path, std::string &text);
// The file at path made anew (mode 0666 less the umask) holding text; false
// when it cannot be made or a write fails, and then what was made may hold
// part of it.
bool WriteFileText(const std::string &path, std::string_view text);
// The lines of a text, their "\n" dropped; a last line without one is a
// line too, and a text ending in "\n" has no empty line after it.
std::vector<std::string> TextLines(std::string_view text);
// The words of a line, as blanks and tabs part them.
std::vector<std::string> LineWords(std::string_view line);
