#include "ui/graphics/sdl_presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/graphics/ega_palette.h"
#include "ui/graphics/sdl_library.h"
#include "ui/graphics/surface.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace {
bool videoUp = false;
SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *texture = nullptr;
std::uint32_t argb[SurfaceHeight][SurfaceWidth];

// The picture keeps the shape of a 640 x 350 screen on a 4:3 monitor.
constexpr int LogicalWidth = 640, LogicalHeight = 480;

bool StartVideo() {
    if (videoUp) return true;
    if (!LoadSdlLibrary()) return false;
    // The program has its own handlers for SIGINT and SIGTERM.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Only a desktop counts: the dummy, off-screen and console drivers would
    // show nothing or take the console from the terminal.
    const char *driver = Sdl().GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    videoUp = true;
    return true;
}

// The largest 4:3 window within four fifths of the desktop, 640 x 480 at least.
void WindowSize(int &w, int &h) {
    w = 960;
    h = 720;
    SDL_DisplayMode dm;
    if (Sdl().GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
        int byWidth = dm.w * 4 / 5, byHeight = dm.h * 4 / 5 * 4 / 3;
        w = std::clamp(std::min(byWidth, byHeight), LogicalWidth, 1440);
        h = w * 3 / 4;
    }
}

void Destroy() {
    if (texture) Sdl().DestroyTexture(texture);
    if (renderer) Sdl().DestroyRenderer(renderer);
    if (window) Sdl().DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
}

bool Open() {
    if (!StartVideo()) return false;
    int w, h;
    WindowSize(w, h);
    window = Sdl().CreateWindow("Просмотр", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE);
    if (window) renderer = Sdl().CreateRenderer(window, -1, 0);
    if (renderer)
        texture = Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, SurfaceWidth, SurfaceHeight);
    if (!texture) {
        Destroy();
        return false;
    }
    Sdl().SetWindowMinimumSize(window, LogicalWidth, LogicalHeight);
    Sdl().RenderSetLogicalSize(renderer, LogicalWidth, LogicalHeight);
    Sdl().RaiseWindow(window);
    return true;
}

void Present() {
    if (!texture) return;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x) {
            const Rgb &c = EgaPalette[Surface.pixels[y][x] & 15];
            argb[y][x] = 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
        }
    Sdl().UpdateTexture(texture, nullptr, argb, SurfaceWidth * 4);
    Sdl().SetRenderDrawColor(renderer, 0, 0, 0, 255);
    Sdl().RenderClear(renderer);
    Sdl().RenderCopy(renderer, texture, nullptr, nullptr);
    Sdl().RenderPresent(renderer);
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

bool PollKey(std::uint16_t &code, int timeoutMs) {
    SDL_Event e;
    if (!Sdl().WaitEventTimeout(&e, timeoutMs)) return false;
    do {
        if (Handle(e, code)) return true;
    } while (Sdl().PollEvent(&e));
    return false;
}

void Close() {
    Destroy();
    if (!videoUp) return;
    // Keys typed into the window must not reach the menu afterwards.
    Sdl().PumpEvents();
    Sdl().FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
} // namespace

const GraphicsPresenter SdlPresenter = {"sdl", Open, Present, PollKey, Close};

bool SdlDisplayReachable() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    return StartVideo();
}

std::uint16_t SdlKeyToBios(int sym, int mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool numLock = (mod & KMOD_NUM) != 0;
    switch (sym) {
    case SDLK_ESCAPE:
        return Key::Esc;
    case SDLK_PAGEUP:
        return Key::PgUp;
    case SDLK_PAGEDOWN:
        return Key::PgDn;
    case SDLK_HOME:
        return ctrl ? Key::CtrlHome : Key::Home;
    case SDLK_END:
        return ctrl ? Key::CtrlEnd : Key::End;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return ctrl ? Key::CtrlLeft : Key::Left;
    case SDLK_RIGHT:
        return ctrl ? Key::CtrlRight : Key::Right;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_TAB:
        return (mod & KMOD_SHIFT) ? Key::ShiftTab : Key::Tab;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_INSERT:
        return Key::Ins;
    case SDLK_DELETE:
        return Key::Del;
    default:
        break;
    }
    // The keypad's own keys when Num Lock is off.
    if (!numLock) {
        switch (sym) {
        case SDLK_KP_9:
            return Key::PgUp;
        case SDLK_KP_3:
            return Key::PgDn;
        case SDLK_KP_7:
            return ctrl ? Key::CtrlHome : Key::Home;
        case SDLK_KP_1:
            return ctrl ? Key::CtrlEnd : Key::End;
        case SDLK_KP_8:
            return Key::Up;
        case SDLK_KP_2:
            return Key::Down;
        default:
            break;
        }
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10)
        return static_cast<std::uint16_t>(Key::F1 + ((sym - SDLK_F1) << 8));
    if (sym >= 'a' && sym <= 'z' && ctrl) return Key::Ctrl(static_cast<char>(sym));
    if (sym > 32 && sym < 127) return Key::Char(static_cast<std::uint8_t>(sym));
    return 0;
}
