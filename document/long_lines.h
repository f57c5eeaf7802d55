// What happens to a line longer than a body line (--long-lines=): wrapped
// at a blank into further body lines, or cut as a DOS editor's text was.
// Not kept in the settings file.
#pragma once
#include <cstdint>

enum class LongLineRule : std::uint8_t { Wrap, Cut };
