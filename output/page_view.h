// The Page View: the loaded pages on the 640 x 350 graphics screen as they
// will look on paper, leafed through and scrolled with the keys; Esc gives
// back the text screen exactly as it was.
#pragma once
#include <cstddef>
#include <string>

// Start-up asks the graphics layer for the adapter and registers the driver
// and the fonts (DetectGraphics, RegisterGraphicsDriverAndFonts).
#include "ui/graphics/presenter.h"

// Runs the view from page p (a sequence number). Returns on Esc, when
// graphics cannot start, or after a read failure, which it has reported.
void PageView(int p);
// The view on the graphics surface, page p already in buffer side 0. False
// when no graphics presenter applies where the program runs, or the one
// chosen could not open (which it has said): the page is then to be shown
// in the terminal's cells.
bool PageViewInGraphics(int p);

// Saves the text screen into ScreenSaveBuffer, starts graphics and draws the
// title and the help line (at a size other than 640 x 350 naming + and -
// too). False (after telling the user) when graphics cannot start; the text
// screen is then as it was.
bool EnterPageView();
// Closes graphics and puts the saved text screen back, cell for cell.
void LeavePageView();

// Drawing steps of the view.
void ClearPageLabel();  // blue under "Страница xxxx"; label style set
void PreparePageArea(); // the white page area, viewport and style set
// One page line, its first `underlined` characters underlined (the head's
// text, when it is printed underlined), then on to the next: in CP866, shown
// in the stroked font at the screen's own size and in type larger.
void ShowViewLine(const std::string &text, std::size_t underlined = 0);
// The same for a line in both its forms: with strokedAtOwnSize false (a page
// that CP866 cannot show as it is written), in type at every size; the
// underline counts cells.
void ShowViewLine(const std::string &cp866, const std::string &utf8, bool strokedAtOwnSize,
                  std::size_t underlined);
void NextViewLine(); // back to x = 5, one line down
