// What a terminal answers about pictures: the kitty graphics query (an APC
// "Esc _ G i=31;OK Esc \"), its text area and cell sizes in pixels
// ("Esc [ 4 ; h ; w t", "Esc [ 6 ; h ; w t"), the largest sixel picture it
// takes ("Esc [ ? 2 ; 0 ; w ; h S") and the device attributes that end every
// answer, sixel among them.
#pragma once
#include <string>

// The kitty graphics query, the size questions and the device attributes,
// sent together: terminals answer in order, so the device attributes' answer
// tells that every answer that will come has come.
extern const char TerminalGraphicsQuestion[];
// The same without the kitty query: inside tmux or screen the query never
// reaches the terminal, and the multiplexer takes it for a title.
extern const char MultiplexedGraphicsQuestion[];

struct TerminalGraphics {
    bool answered;             // the device attributes came back
    bool kitty;                // the kitty graphics protocol answered OK
    bool sixel;                // attribute 4
    int areaWidth, areaHeight; // the text area in pixels (0: not told)
    int cellWidth, cellHeight; // one cell in pixels (0: not told)
};

// Takes the answers out of bytes read from the terminal into g, leaving
// whatever else was read (keys typed meanwhile). True once the device
// attributes' answer was among them.
bool TakeGraphicsReplies(std::string &bytes, TerminalGraphics &g);

// No picture side is drawn larger than this, whatever a terminal claims: a
// claim above it is no real screen (a forged answer, or the kernel's size
// left at its largest) and is passed over.
constexpr int MaxPictureSide = 8192;

// What is claimed of the terminal's size: the kernel's (TIOCGWINSZ) and the
// terminal's own answers (0: not told).
struct PixelSizeClaims {
    int kernelWidth, kernelHeight;
    int cols, rows;
    int cellWidth, cellHeight;
    int areaWidth, areaHeight;
};
// The terminal's text area in pixels: the kernel's size, else its cells
// times the cell size the terminal told, else the text area it told; a
// claim with a side above MaxPictureSide is passed over for the next. False
// when none is left.
bool PlausiblePixelSize(const PixelSizeClaims &c, int &width, int &height);

// The largest sixel picture the terminal takes (xterm's XTSMGRAPHICS, read
// the current size), with the device attributes behind it. xterm answers
// only when the value is given too, though a read does not use it.
extern const char SixelLimitQuestion[];
struct SixelLimitReply {
    bool answered;     // the device attributes came back
    int width, height; // 0 x 0: the terminal told no limit
};
// Takes the answers out of bytes read, as TakeGraphicsReplies does; true
// once the device attributes' answer was among them.
bool TakeSixelLimitReply(std::string &bytes, SixelLimitReply &r);
