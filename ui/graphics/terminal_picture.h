// What the two terminal presenters (kitty graphics, sixel) share: the room
// the terminal gives a picture, the picture drawn at that size, and the
// terminal taken over and given back around it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/graphics/picture_fit.h"

struct TerminalPicture {
    PictureSize size;                 // of the picture last drawn (0 x 0: none yet)
    std::vector<std::uint8_t> pixels; // colour numbers, row by row
    PictureSize limit;                // the largest the terminal takes, or memory allows
};

// The room for the picture: the terminal's text area in pixels less one
// text row, so that drawing down to the bottom never scrolls the screen, at
// most MaxPictureSide a side.
PictureSize TerminalRoom();
// Draws the surface at the terminal's room (within the picture's limit)
// into picture; true when the size changed since the last drawing (the
// screen is then to be cleared).
bool DrawTerminalPicture(TerminalPicture &picture);

// The terminal taken over for pictures (cursor off, screen cleared) and given back.
bool TakeTerminalForPictures();
void GiveTerminalBack(const std::string &before);
bool WriteToTerminal(const std::string &bytes);

// What sets one terminal presenter apart from the other: how a picture is
// put into bytes, and what is sent before the terminal is given back.
struct TerminalPictureWay {
    std::string (*encode)(const std::vector<std::uint8_t> &pixels, int width, int height);
    const char *beforeGivingBack;
    bool askSixelLimit; // the terminal is asked the largest picture it takes
};
// The presenter's procedures, for either way: the picture sent only when it
// changes (smaller when memory is short), and drawn again to a new size
// while keys are awaited.
bool OpenTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way);
void PresentTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way);
bool PollTerminalPictureKey(TerminalPicture &picture, const TerminalPictureWay &way,
                            std::uint16_t &code, int timeoutMs);
void CloseTerminalPicture(TerminalPicture &picture, const TerminalPictureWay &way);
