// What a terminal answers about pictures: the kitty graphics query (an APC
// "Esc _ G i=31;OK Esc \"), its text area and cell sizes in pixels
// ("Esc [ 4 ; h ; w t", "Esc [ 6 ; h ; w t") and the device attributes that
// end every answer, sixel among them.
#pragma once
#include <string>

// The kitty graphics query, the size questions and the device attributes,
// sent together: terminals answer in order, so the device attributes' answer
// tells that every answer that will come has come.
extern const char TerminalGraphicsQuestion[];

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
