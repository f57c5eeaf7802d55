#include "ui/graphics/presenter.h"

#include "ui/backend.h"
#include "ui/graphics/sdl_presenter.h"
#include "ui/graphics/sixel_presenter.h"
#include "ui/graphics/stroke_font.h"
#include "ui/graphics/surface.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {
const GraphicsPresenter *active = nullptr;
bool driverRegistered = false;
bool presenterOpen = false;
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
} // namespace

const GraphicsPresenter HeadlessGraphicsPresenter = {"headless", HeadlessOpen, HeadlessPresent,
                                                     nullptr, HeadlessClose};

void UseGraphicsPresenter(const GraphicsPresenter *p) {
    if (presenterOpen) ClosePresenter();
    active = p;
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
    driver = active ? EgaDriver : NoGraphicsDriver;
    mode = active ? EgaHiMode : 0;
}

void RegisterGraphicsDriverAndFonts() {
    // The driver is ours and needs nothing loaded; it is usable exactly when
    // there is a presenter.
    driverRegistered = active != nullptr;
    RegisterStrokeFont(&SmallFontData);
    RegisterStrokeFont(&TriplexFontData);
}

bool GraphicsDriverRegistered() {
    return driverRegistered && active;
}

void ForgetGraphicsDriver() {
    driverRegistered = false;
    ForgetRegisteredFonts();
}

bool OpenPresenter() {
    if (!active || !active->open()) return false;
    presenterOpen = true;
    presentCount = 0;
    shownGeneration = Surface.generation - 1;
    return true;
}

void ClosePresenter() {
    if (!presenterOpen) return;
    presenterOpen = false;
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
