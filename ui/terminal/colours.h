// How the 16 DOS colours are shown on a terminal: exact VGA colours where the
// terminal lets us set them or takes direct RGB, the fixed xterm 256-colour
// palette's nearest where it has one, else the terminal's own 16 or 8.
#pragma once
#include <cstdint>

enum class ColourMode : std::uint8_t {
    None,        // no colour: reverse video stands for a background
    Eight,       // 8 colours; bright foregrounds are bold
    Sixteen,     // the terminal's 16 colours in their ANSI order
    Palette256,  // the fixed xterm 6x6x6 cube and grey ramp, nearest colour
    Redefined16, // the terminal's first 16 colours set to the VGA values
    Direct,      // colour numbers are 24-bit RGB values
};

struct TerminalColourCaps {
    int colours;     // ncurses COLORS
    int pairs;       // ncurses COLOR_PAIRS
    bool canChange;  // can_change_color()
    bool hasColours; // has_colors()
};

ColourMode ChooseColourMode(const TerminalColourCaps &caps);

// The VGA text-mode colour of a DOS colour number 0..15 as 0xRRGGBB.
std::uint32_t VgaRgb(int dosColour);
// The ANSI colour number (0..15) that conventionally shows a DOS colour.
int AnsiForDos(int dosColour);
// Nearest entry of the xterm palette's fixed part (16..255) to an RGB colour.
int NearestXterm256(std::uint32_t rgb);

// The terminal colour number for a DOS colour in a mode (for Eight, the
// colour without its bright bit).
int TerminalColour(ColourMode mode, int dosColour);

// Colour pair number used for a foreground/background combination, and how
// many pairs a mode needs. Pair 0 cannot be redefined through init_pair; the
// Eight mode sets it with assume_default_colors instead.
int PairFor(ColourMode mode, int fg, int bg);
int PairsNeeded(ColourMode mode);
