// How the 16 DOS colours are shown on a terminal: exact VGA colours where the
// terminal takes direct RGB or lets us set its palette (and really does), the
// fixed xterm 256-colour palette's nearest where it has one, else the
// terminal's own 16 or 8.
#pragma once
#include <cstdint>
#include <string>

enum class ColourMode : std::uint8_t {
    None,        // no colour: reverse video stands for a background
    Eight,       // 8 colours; bright foregrounds are bold
    Sixteen,     // the terminal's 16 colours in their ANSI order
    Palette256,  // the fixed xterm 6x6x6 cube and grey ramp, nearest colour
    Redefined16, // the terminal's first 16 colours set to the VGA values
    Direct,      // colour numbers are 24-bit RGB values
};

struct TerminalColourCaps {
    int colours;       // terminfo colors
    bool canChange;    // terminfo ccc, with initc
    bool hasColours;   // terminfo setaf and setab
    bool direct;       // 24-bit colour, said by terminfo (RGB, Tc) or COLORTERM
    bool paletteWorks; // a palette entry set was read back as set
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

// Whether COLORTERM says the terminal takes 24-bit colour.
bool ColourTermSaysDirect(const char *colorterm);

// The palette entry whose colour is asked back to see whether setting the
// palette works: brown, which no terminal has by default.
constexpr int ProbeDosColour = 6;
// The terminal's answer to "Esc ] 4 ; n ; ?" (rgb:RR/GG/BB with 1 to 4 hex
// digits a component, ended by BEL or ST), looked for among bytes read.
struct PaletteReply {
    std::size_t at, length;
    int index;
    std::uint32_t rgb; // each component scaled to 8 bits
};
bool FindPaletteReply(const std::string &bytes, PaletteReply &reply);
// Removes every complete answer to the palette question from bytes read,
// also one that cannot be understood (tmux leaves out the index): its bytes
// are no keys.
void DropPaletteReplies(std::string &bytes);
