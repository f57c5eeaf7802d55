// Right-to-left lines by the Unicode bidirectional algorithm (GNU FriBidi,
// opened with dlopen when a line first needs it): each character's level and
// the order the characters are shown in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whether the line holds a character that runs right to left (or a mark
// that makes one): a line without one is shown in its own order.
bool NeedsBidi(const char32_t *text, std::size_t n);
// levels[i]: the embedding level of character i (odd: right to left);
// visual[k]: the character shown k-th from the left. The paragraph's
// direction is its first strong character's. False when FriBidi cannot be
// loaded: then every level is 0 and the order the logical one.
bool BidiLayout(const char32_t *text, std::size_t n, std::vector<std::uint8_t> &levels,
                std::vector<int> &visual);
// Whether FriBidi (libfribidi.so.0) is there; reason says why not.
bool FribidiOpened(std::string &reason);
