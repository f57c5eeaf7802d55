// How many cells of a terminal's grid a character takes, as the C library
// counts them (wcwidth in C.UTF-8, which terminals follow): two for the wide
// ones (ideographs, kana, Hangul, emoji shown as pictures), none for those
// that join the one before (combining marks, the emoji modifiers) or print
// as nothing (zero-width spaces and joiners, variation selectors, the soft
// hyphen), one for every other. A control character counts one: a text
// shows it as its DOS picture.
#pragma once
#include <cstddef>
#include <string_view>

int CharCells(char32_t cp);
// The cells of a UTF-8 text; a piece that is not UTF-8 counts one.
std::size_t TextCells(std::string_view utf8);
// The bytes of the longest start of the UTF-8 text that takes at most cells
// cells, with whatever takes none after it.
std::size_t PrefixWithinCells(std::string_view utf8, std::size_t cells);
