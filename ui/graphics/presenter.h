// Presenters show the graphics surface on a real display and give the keys
// pressed while it is shown: kitty graphics or sixel in the terminal itself,
// or an SDL2 window. Start-up asks the terminal what it shows; the Page View
// chooses when it opens (ChooseViewPresenter), and where none applies it is
// shown in the terminal's cells instead.
#pragma once
#include <cstdint>
#include <string>

#include "ui/graphics/presenter_choice.h"
#include "ui/graphics/presenter_record.h"

// The way --preview= asks for, in the run's options, read where it is kept
// (nullptr: Auto).
void UsePreviewWay(const PreviewWay *way);

// The presenter of the run (nullptr: none). Tests choose one directly.
void UseGraphicsPresenter(const GraphicsPresenter *p);
const GraphicsPresenter *ActiveGraphicsPresenter();

// Shows the surface and reads keys from the key queue of the headless
// back-end: for tests.
extern const GraphicsPresenter HeadlessGraphicsPresenter;

// Start-up: asks the terminal what pictures it shows (unless the text view
// is asked for). The surface is the program's own, so it always gives
// driver 3 and mode 1 (EGA, 640 x 350, 16 colours).
void DetectGraphics(std::int16_t &driver, std::int16_t &mode);
// Registers the graphics driver and the two stroked fonts, the small font
// first and the triplex font second.
void RegisterGraphicsDriverAndFonts();

// The presenter for the Page View now: the one a test chose, else the one
// --preview= asks for or the first that works here (the terminal is asked
// again, for up to a second, when its answer at start-up did not come in
// time). nullptr: no graphics presenter applies, and the view is to be
// shown in the terminal's cells; whyNot then says why a forced one cannot
// work (CP866, once a run; empty otherwise).
const GraphicsPresenter *ChooseViewPresenter(std::string &whyNot);
// Why the last presenter could not open or stopped showing (CP866, cut to
// fit a message line); empty when it told nothing. Reading it clears it.
std::string TakePresenterFailure();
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
