// What happens to a line longer than a body line (--long-lines=): wrapped
// at a blank into further body lines, or cut as a DOS editor's text was.
// Not kept in the settings file.
#pragma once
#include <cstdint>

enum class LongLineRule : std::uint8_t { Wrap, Cut };

extern LongLineRule RequestedLongLines;

// Whether a text's ANSI escape sequences (ESC [ ... letter: colours, the
// erasing of a line) go whole as it is read (--strip-ansi); else they are
// shown as they are written, the ESC as its DOS picture (and '?' in the
// CP866 stream, which no printer may be given it in). Not kept in the
// settings file.
extern bool RequestedStripAnsi;
