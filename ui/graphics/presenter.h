// Presenters show the graphics surface on a real display and give the keys
// pressed while it is shown. One is chosen at start-up: sixel graphics in
// the terminal itself, else an SDL2 window, else none (the Page View then
// stays disabled for the run).
#pragma once
#include <cstdint>

#include "ui/graphics/presenter_record.h"

// The presenter of the run (nullptr: none). Tests choose one directly.
void UseGraphicsPresenter(const GraphicsPresenter *p);
const GraphicsPresenter *ActiveGraphicsPresenter();

// Shows the surface and reads keys from the key queue of the headless
// back-end: for tests.
extern const GraphicsPresenter HeadlessGraphicsPresenter;

// Start-up: finds the first presenter that works. Gives driver 3 and mode 1
// (EGA, 640 x 350, 16 colours) when one does, 0 and 0 otherwise.
void DetectGraphics(std::int16_t &driver, std::int16_t &mode);
// Registers the graphics driver and the two stroked fonts, the small font
// first and the triplex font second.
void RegisterGraphicsDriverAndFonts();
void ForgetGraphicsDriver(); // for tests

// Whoever starts graphics shows the surface: OpenPresenter after a
// successful StartGraphics (false: the display cannot be taken now, and
// graphics are to be closed again), ClosePresenter after CloseGraphics. The
// presenter is closed at the program's end too, before the exit handler
// writes its line.
bool OpenPresenter();
void ClosePresenter();

// Shows the surface when it changed since it was last shown, then waits for
// a key from the presenter (and from the terminal, when that is another
// source). A pending break or termination ends the program as usual.
std::uint16_t ReadGraphicsKey();
// How many times the surface was shown since graphics started (tests).
int SurfacePresentCount();
