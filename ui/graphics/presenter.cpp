#include "ui/graphics/presenter.h"

#include "ui/backend.h"
#include "ui/graphics/sdl_presenter.h"
#include "ui/graphics/sixel_presenter.h"
#include "ui/graphics/stroke_font.h"
#include "ui/graphics/surface.h"
#include "ui/halt.h"
#include "ui/screen.h"

namespace {
const GraphicsPresenter *active = nullptr;
bool presenterOpen = false;
ExitProcType exitProcBefore = nullptr;
std::uint32_t shownGeneration = 0;
int presentCount = 0;

// How long the terminal may take to answer the device-attributes query.
constexpr int SixelQueryTimeoutMs = 300;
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
} // namespace

const GraphicsPresenter HeadlessGraphicsPresenter = {"headless", HeadlessOpen, HeadlessPresent,
                                                     nullptr, HeadlessClose};

void UseGraphicsPresenter(const GraphicsPresenter *p) {
    if (presenterOpen) ClosePresenter();
    active = p;
    // The driver is usable exactly while there is a presenter.
    if (!active) SetGraphicsDriverRegistered(false);
}

const GraphicsPresenter *ActiveGraphicsPresenter() {
    return active;
}

void DetectGraphics(std::int16_t &driver, std::int16_t &mode) {
    if (SixelPresenterUsable(SixelQueryTimeoutMs))
        active = &SixelPresenter;
    else if (SdlDisplayReachable())
        active = &SdlPresenter;
    else
        active = nullptr;
    if (!active) SetGraphicsDriverRegistered(false);
    driver = active ? EgaDriver : NoGraphicsDriver;
    mode = active ? EgaHiMode : 0;
}

void RegisterGraphicsDriverAndFonts() {
    // The driver is ours and needs nothing loaded; it is usable exactly when
    // there is a presenter.
    SetGraphicsDriverRegistered(active != nullptr);
    RegisterStrokeFont(&SmallFontData);
    RegisterStrokeFont(&TriplexFontData);
}

void ForgetGraphicsDriver() {
    SetGraphicsDriverRegistered(false);
    ForgetRegisteredFonts();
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
