// What a presenter offers: the record that each presenter fills and the
// presenter chooser (ui/graphics/presenter.h) calls.
#pragma once
#include <cstdint>

struct GraphicsPresenter {
    const char *name;
    // Graphics on: take the display over. False when it cannot be done now.
    bool (*open)();
    // Show the surface now.
    void (*present)();
    // A key from the presenter's own input within timeoutMs, as a 16-bit
    // BIOS code; nullptr when its keys come from the text back-end.
    bool (*pollKey)(std::uint16_t &code, int timeoutMs);
    // Graphics off: give the display back to the text screen.
    void (*close)();
};

// Why the presenter could not open or stopped showing (a display's own
// reason, in UTF-8): set by the presenter, read once by whoever shows it.
void SetPresenterFailure(const char *reason);
