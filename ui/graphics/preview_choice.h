// How the Page View is shown (--preview=): found by asking the terminal
// (Auto), or forced; a forced way that cannot work falls back to the text
// view in the terminal's cells.
#pragma once
#include <cstdint>

enum class PreviewChoice : std::uint8_t { Auto, Kitty, Sixel, Window, Text };

extern PreviewChoice RequestedPreview;
