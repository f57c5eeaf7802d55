// String helpers of the toolkit. All texts are CP866 bytes in std::string;
// ShortString semantics (at most 255 characters) are kept by the callers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

std::string NumberToText(long value);
std::string PadRight(const std::string &s, int width);
std::string PadLeft(const std::string &s, int width);
std::string PadWithChar(const std::string &s, char fill, int width);
std::string CenterText(const std::string &s, int width);
std::string CenterWithChar(const std::string &s, char fill, int width);
std::string TrimRight(const std::string &s); // removes trailing bytes <= 0x20
std::string ExpandTabs(const std::string &s, int tabWidth);
std::string FileNameOnly(const std::string &path);  // after the last \ or :
std::string FileExtension(const std::string &name); // after the last dot, at most 3
std::string UpperCase(const std::string &s);
char UpperCaseChar(char c); // a-z and the CP866 Cyrillic lower case letters
char LowerCaseChar(char c);
// A-Z to a-z and nothing else: for the host's names and words (file
// extensions, paper and encoding names), which are not CP866 texts.
std::string AsciiLowerCase(std::string_view s);
std::string Cut(const std::string &s, std::size_t max); // the first max bytes
