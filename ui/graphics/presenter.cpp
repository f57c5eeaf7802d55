#include "ui/graphics/presenter.h"

#include "base/cp866.h"
#include "base/halt.h"
#include "ui/backend.h"
#include "ui/graphics/presenter_choice.h"
#include "ui/graphics/stroke_font.h"
#include "ui/graphics/surface.h"
#include "ui/screen.h"
#include "ui/terminal/graphics_replies.h"
#include "ui/terminal/terminal_io.h"

namespace {
const GraphicsPresenter *active = nullptr;
bool chosenByTest = false;
bool presenterOpen = false;
ExitProcType exitProcBefore = nullptr;
std::uint32_t shownGeneration = 0;
int presentCount = 0;
std::string failure;
bool toldWhyNot = false;

TerminalGraphics terminal = {false, false, false, 0, 0, 0, 0};
const PreviewWay AutoWay = PreviewWay::Auto;
const PreviewWay *Requested = &AutoWay; // --preview=, in the run's options
int asked = 0;                          // times the terminal was asked: at start-up, and once more

// How long the terminal may take to answer at start-up, and later, when
// that answer did not come in time (a slow link).
constexpr int StartUpAnswerMs = 300;
constexpr int LateAnswerMs = 1000;
// While the presenter has its own keys, the terminal is looked at this often.
constexpr int PollSliceMs = 30;

bool HeadlessOpen() {
    return true;
}
void HeadlessPresent() {}
void HeadlessClose() {}

// The display is given back at the program's end too, so that the terminal
// or the window is the user's again before the exit handler writes its line.
void PresenterExitProc() {
    ExitProc = exitProcBefore;
    ClosePresenter();
}

// Inside tmux or screen the kitty query goes to the multiplexer, never to
// the terminal, and kitty pictures could not get through either.
bool Multiplexed() {
    PreviewPlace place{false, false, false, false, false, false};
    LookAroundForDisplay(place);
    return place.multiplexed;
}
} // namespace

const GraphicsPresenter HeadlessGraphicsPresenter = {"headless", HeadlessOpen, HeadlessPresent,
                                                     nullptr, HeadlessClose};

void SetPresenterFailure(const char *reason) {
    failure = reason ? reason : "";
}

std::string TakePresenterFailure() {
    // The display's reason is English or UTF-8; a message line holds about 48 characters.
    std::string r = Utf8ToCp866(failure);
    failure.clear();
    if (r.size() > 46) r = r.substr(0, 45) + "\xF9"; // CP866's middle dot for "more"
    return r;
}

void UsePreviewWay(const PreviewWay *way) {
    Requested = way ? way : &AutoWay;
}

void UseGraphicsPresenter(const GraphicsPresenter *p) {
    if (presenterOpen) ClosePresenter();
    active = p;
    chosenByTest = p != nullptr;
    toldWhyNot = false;
}

const GraphicsPresenter *ActiveGraphicsPresenter() {
    return active;
}

void DetectGraphics(std::int16_t &driver, std::int16_t &mode) {
    if (*Requested != PreviewWay::Text && !chosenByTest) {
        AskTerminalGraphics(StartUpAnswerMs, Multiplexed(), terminal);
        ++asked;
    }
    driver = EgaDriver;
    mode = EgaHiMode;
}

void RegisterGraphicsDriverAndFonts() {
    // The driver is ours and needs nothing loaded.
    SetGraphicsDriverRegistered(true);
    RegisterStrokeFont(&SmallFontData);
    RegisterStrokeFont(&TriplexFontData);
}

void ForgetGraphicsDriver() {
    SetGraphicsDriverRegistered(false);
    ForgetRegisteredFonts();
}

const GraphicsPresenter *ChooseViewPresenter(std::string &whyNot) {
    whyNot.clear();
    if (chosenByTest) return active;
    const PreviewWay requested = *Requested;
    if (requested == PreviewWay::Text) return active = nullptr;
    // No answer in time at start-up: the terminal gets one more chance, a
    // longer one, if its answer came after all (a terminal that never
    // answers is not waited for again).
    PreviewPlace place{false, false, false, false, false, false};
    LookAroundForDisplay(place);
    const bool terminalMatters = requested != PreviewWay::Window;
    if (terminalMatters && !terminal.answered && asked < 2) {
        AskTerminalGraphics(asked > 0 ? LateAnswerMs : StartUpAnswerMs, place.multiplexed,
                            terminal);
        ++asked;
    }
    place.kitty = terminal.kitty && !place.multiplexed;
    place.sixel = terminal.sixel;
    active = PreviewWayOf(ChoosePreviewWay(requested, place)).presenter;
    if (!active && !toldWhyNot) {
        whyNot = Utf8ToCp866(PreviewWayOf(requested).whyNot);
        toldWhyNot = true;
    }
    return active;
}

bool OpenPresenter() {
    if (!active || !active->open()) return false;
    presenterOpen = true;
    exitProcBefore = ExitProc;
    ExitProc = PresenterExitProc;
    presentCount = 0;
    shownGeneration = Surface.generation - 1;
    return true;
}

void ClosePresenter() {
    if (!presenterOpen) return;
    presenterOpen = false;
    if (ExitProc == PresenterExitProc) ExitProc = exitProcBefore;
    active->close();
    SetSurfaceOutputSize(SurfaceWidth, SurfaceHeight);
    // The text screen is to be shown again at the next wait.
    Touch();
}

std::uint16_t ReadGraphicsKey() {
    for (;;) {
        CheckPendingStop();
        // The terminal under a window shows the text screen as it is now.
        PresentNow();
        if (presenterOpen && shownGeneration != Surface.generation) {
            active->present();
            shownGeneration = Surface.generation;
            ++presentCount;
        }
        std::uint16_t code = 0;
        bool own = presenterOpen && active->pollKey;
        if (own && active->pollKey(code, PollSliceMs)) return code;
        // The terminal's keys count too: a user may type there with the
        // window in the background.
        if (ActiveBackend && ActiveBackend->pollKey(code, own ? 0 : -1)) {
            CheckPendingStop();
            return code;
        }
    }
}

int SurfacePresentCount() {
    return presentCount;
}
