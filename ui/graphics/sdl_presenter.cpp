#include "ui/graphics/sdl_presenter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/halt.h"
#include "base/strings.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/sdl_library.h"
#include "ui/graphics/surface.h"
#include "ui/graphics/x_display_guard.h"
#include "ui/keys.h"
#include "ui/palette.h"

namespace {
bool videoUp = false;
SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *texture = nullptr;
int textureWidth = 0, textureHeight = 0;
std::vector<std::uint8_t> picture;
std::vector<std::uint32_t> argb;

// The smallest window: the design's screen pixel for pixel.
constexpr int MinimumWidth = SurfaceWidth, MinimumHeight = SurfaceHeight;

// A lost X connection inside one of our SDL calls comes back here: nothing
// of SDL is touched again for the run (its display is dead), the view is
// told to end and why.
sigjmp_buf lostJump;
bool guarding = false;
bool displayLost = false;

void ForgetDisplay() {
    guarding = false;
    videoUp = false;
    window = nullptr;
    renderer = nullptr;
    texture = nullptr;
    SetPresenterFailure("Связь с X-сервером потеряна");
}

int OnDisplayLost(void *) {
    displayLost = true;
    if (guarding) siglongjmp(lostJump, 1);
    // Outside our calls Xlib is never entered; should it be, the program
    // still ends through its exit handler rather than Xlib's exit.
    Halt(1);
}

// Every function that calls SDL starts with this; it gives value when the
// display went away during the call.
#define PFBK_GUARD_DISPLAY(value)                                                                  \
    if (displayLost) return value;                                                                 \
    if (sigsetjmp(lostJump, 0) != 0) {                                                             \
        ForgetDisplay();                                                                           \
        return value;                                                                              \
    }                                                                                              \
    guarding = true

void SdlFailure(const char *what) {
    const char *why = Sdl().GetError();
    std::string reason = what;
    if (why && *why) reason += std::string(": ") + why;
    SetPresenterFailure(reason.c_str());
}

bool StartVideo() {
    if (videoUp) return true;
    if (displayLost) {
        SetPresenterFailure("Связь с X-сервером потеряна");
        return false;
    }
    if (!LoadSdlLibrary()) {
        SetPresenterFailure(("Окно: " + SdlLibraryFailure()).c_str());
        return false;
    }
    PFBK_GUARD_DISPLAY(false);
    // The program has its own handlers for SIGINT and SIGTERM.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SdlFailure("Окно не открылось");
        guarding = false;
        return false;
    }
    // Only a desktop counts: the dummy, off-screen and console drivers would
    // show nothing or take the console from the terminal.
    const char *driver = Sdl().GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        SetPresenterFailure("Окно не открылось: нет рабочего стола");
        guarding = false;
        return false;
    }
    if (std::strcmp(driver, "x11") == 0) GuardXDisplay(OnDisplayLost);
    guarding = false;
    videoUp = true;
    return true;
}

// The window's first size: the screen's shape within four fifths of the
// desktop, at least the screen's own size.
void WindowSize(int &w, int &h) {
    w = 1120;
    h = 612;
    SDL_DisplayMode dm;
    if (Sdl().GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
        const SurfaceMapping fit = FitScreen(dm.w * 4 / 5, dm.h * 4 / 5);
        w = std::max(MinimumWidth, static_cast<int>(SurfaceWidth * fit.num / fit.den));
        h = std::max(MinimumHeight, static_cast<int>(SurfaceHeight * fit.num / fit.den));
    }
}

void Destroy() {
    if (texture) Sdl().DestroyTexture(texture);
    if (renderer) Sdl().DestroyRenderer(renderer);
    if (window) Sdl().DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    textureWidth = textureHeight = 0;
}

bool Open() {
    if (!StartVideo()) return false;
    PFBK_GUARD_DISPLAY(false);
    int w, h;
    WindowSize(w, h);
    window = Sdl().CreateWindow("Просмотр", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window) renderer = Sdl().CreateRenderer(window, -1, 0);
    if (!renderer) {
        SdlFailure("Окно не открылось");
        Destroy();
        guarding = false;
        return false;
    }
    Sdl().SetWindowMinimumSize(window, MinimumWidth, MinimumHeight);
    Sdl().RaiseWindow(window);
    // The view's help line goes with the size it will be shown at.
    if (Sdl().GetRendererOutputSize(renderer, &w, &h) == 0) SetSurfaceOutputSize(w, h);
    guarding = false;
    return true;
}

// The picture drawn afresh at the window's size in pixels.
void Present() {
    PFBK_GUARD_DISPLAY();
    if (!renderer) return void(guarding = false);
    int w = 0, h = 0;
    if (Sdl().GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        w = MinimumWidth;
        h = MinimumHeight;
    }
    if (!texture || w != textureWidth || h != textureHeight) {
        if (texture) Sdl().DestroyTexture(texture);
        texture = Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, w, h);
        textureWidth = texture ? w : 0;
        textureHeight = texture ? h : 0;
    }
    if (texture) {
        const std::size_t count = static_cast<std::size_t>(w) * h;
        picture.resize(count);
        argb.resize(count);
        SetSurfaceOutputSize(w, h);
        RenderSurface(picture.data(), w, h);
        for (std::size_t i = 0; i < count; ++i)
            argb[i] = 0xFF000000u | PackedRgb(PictureRgb(picture[i]));
        Sdl().UpdateTexture(texture, nullptr, argb.data(), w * 4);
    }
    Sdl().SetRenderDrawColor(renderer, 0, 0, 0, 255);
    Sdl().RenderClear(renderer);
    if (texture) Sdl().RenderCopy(renderer, texture, nullptr, nullptr);
    Sdl().RenderPresent(renderer);
    guarding = false;
}

// One event: true with a key of ours in code.
bool Handle(const SDL_Event &e, std::uint16_t &code) {
    switch (e.type) {
    case SDL_QUIT:
        code = Key::Esc;
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            code = Key::Esc;
            return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Present();
        return false;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL)) {
            SignalBreak(); // Ctrl-C is Ctrl-Break here as in the terminal
            return false;
        }
        code = SdlKeyToBios(e.key.keysym.sym, e.key.keysym.mod);
        return code != 0;
    default:
        return false;
    }
}

// A display that went away ends the view as Esc does; the view then says why.
bool PollKey(std::uint16_t &code, int timeoutMs) {
    code = Key::Esc;
    PFBK_GUARD_DISPLAY(true);
    SDL_Event e;
    bool got = false;
    if (Sdl().WaitEventTimeout(&e, timeoutMs)) {
        do {
            got = Handle(e, code);
        } while (!got && !displayLost && Sdl().PollEvent(&e));
    }
    guarding = false;
    return got || displayLost;
}

void Close() {
    picture = {};
    argb = {};
    PFBK_GUARD_DISPLAY();
    Destroy();
    if (videoUp) {
        // Keys typed into the window must not reach the menu afterwards.
        Sdl().PumpEvents();
        Sdl().FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    guarding = false;
}
} // namespace

const GraphicsPresenter SdlPresenter = {"sdl", Open, Present, PollKey, Close};

namespace {
struct SymKey {
    int sym;
    const BiosKey *key;
};

// The keys that have no character of their own, by their SDL symbol.
constexpr SymKey NamedSyms[] = {
    {SDLK_ESCAPE, &BiosKeyNamed("Esc")},     {SDLK_BACKSPACE, &BiosKeyNamed("Backspace")},
    {SDLK_TAB, &BiosKeyNamed("Tab")},        {SDLK_RETURN, &BiosKeyNamed("Enter")},
    {SDLK_KP_ENTER, &BiosKeyNamed("Enter")}, {SDLK_SPACE, &BiosKeyNamed("Space")},
    {SDLK_F1, &BiosKeyNamed("F1")},          {SDLK_F2, &BiosKeyNamed("F2")},
    {SDLK_F3, &BiosKeyNamed("F3")},          {SDLK_F4, &BiosKeyNamed("F4")},
    {SDLK_F5, &BiosKeyNamed("F5")},          {SDLK_F6, &BiosKeyNamed("F6")},
    {SDLK_F7, &BiosKeyNamed("F7")},          {SDLK_F8, &BiosKeyNamed("F8")},
    {SDLK_F9, &BiosKeyNamed("F9")},          {SDLK_F10, &BiosKeyNamed("F10")},
    {SDLK_F11, &BiosKeyNamed("F11")},        {SDLK_F12, &BiosKeyNamed("F12")},
    {SDLK_HOME, &BiosKeyNamed("Home")},      {SDLK_UP, &BiosKeyNamed("Up")},
    {SDLK_PAGEUP, &BiosKeyNamed("PgUp")},    {SDLK_LEFT, &BiosKeyNamed("Left")},
    {SDLK_RIGHT, &BiosKeyNamed("Right")},    {SDLK_END, &BiosKeyNamed("End")},
    {SDLK_DOWN, &BiosKeyNamed("Down")},      {SDLK_PAGEDOWN, &BiosKeyNamed("PgDn")},
    {SDLK_INSERT, &BiosKeyNamed("Ins")},     {SDLK_DELETE, &BiosKeyNamed("Del")},
};

// The keypad's own keys when Num Lock is off: the cursor block.
constexpr SymKey KeypadSyms[] = {
    {SDLK_KP_7, &BiosKeyNamed("Home")},  {SDLK_KP_8, &BiosKeyNamed("Up")},
    {SDLK_KP_9, &BiosKeyNamed("PgUp")},  {SDLK_KP_4, &BiosKeyNamed("Left")},
    {SDLK_KP_6, &BiosKeyNamed("Right")}, {SDLK_KP_1, &BiosKeyNamed("End")},
    {SDLK_KP_2, &BiosKeyNamed("Down")},  {SDLK_KP_3, &BiosKeyNamed("PgDn")},
    {SDLK_KP_0, &BiosKeyNamed("Ins")},   {SDLK_KP_PERIOD, &BiosKeyNamed("Del")},
};

const BiosKey *Find(const SymKey *table, std::size_t n, int sym) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i].sym == sym) return table[i].key;
    return nullptr;
}

// SDL names a character key by what it types unshifted: the ASCII character
// on a US layout, the lower case Cyrillic letter on the Russian one.
const BiosKey *CharacterKey(int sym, std::uint8_t &cyrillic) {
    cyrillic = 0;
    if (sym > 0x20 && sym < 0x7F) {
        for (const BiosKey &k : BiosKeys)
            if (Key::CharOf(k.normal) == sym) return &k;
        return nullptr;
    }
    if (sym < 0x80 || sym >= SDLK_SCANCODE_MASK) return nullptr;
    const int cp = UnicodeToCp866(static_cast<char32_t>(sym));
    if (cp < 0x80) return nullptr;
    const auto capital = static_cast<std::uint8_t>(UpperCaseChar(static_cast<char>(cp)));
    for (const BiosKey &k : BiosKeys)
        if (k.cyrillic != 0 && k.cyrillic == capital) {
            cyrillic = static_cast<std::uint8_t>(cp);
            return &k;
        }
    return nullptr;
}
} // namespace

std::uint16_t SdlKeyToBios(int sym, int mod) {
    const BiosKey *key = Find(NamedSyms, std::size(NamedSyms), sym);
    // The keypad's + and - type their characters, Num Lock or not.
    if (sym == SDLK_KP_PLUS) return Key::Char('+');
    if (sym == SDLK_KP_MINUS) return Key::Char('-');
    if (!key && !(mod & KMOD_NUM)) key = Find(KeypadSyms, std::size(KeypadSyms), sym);
    std::uint8_t cyrillic = 0;
    if (!key) key = CharacterKey(sym, cyrillic);
    if (!key) {
        // A character no key types unshifted (another layout's symbol).
        if (sym > 0x20 && sym < 0x7F) return Key::Char(static_cast<std::uint8_t>(sym));
        return 0;
    }
    // The modifiers in the order the terminal's decoder reads them; a key
    // with no such form gives its plain code, as a terminal sends it.
    std::uint16_t code = 0;
    if (mod & KMOD_CTRL)
        code = key->ctrl;
    else if (mod & KMOD_ALT)
        code = key->alt;
    else if (cyrillic != 0)
        return Key::Char((mod & KMOD_SHIFT) ? key->cyrillic : cyrillic);
    else if (mod & KMOD_SHIFT)
        code = key->shift;
    if (code != 0) return code;
    return cyrillic != 0 ? Key::Char(cyrillic) : key->normal;
}
