#include "ui/terminal/presenter.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/cp866.h"
#include "ui/reason_text.h"
#include "ui/screen.h"
#include "ui/shown_argument.h"
#include "ui/terminal/colours.h"
#include "ui/terminal/tty_input.h"

#include <curses.h>
#include <term.h>

namespace {

SCREEN *terminalScreen = nullptr;
bool active = false;
bool suspended = false;
bool tooSmall = false;

// What the terminal shows now, so that only changed cells are sent.
Cell shown[ScreenRows][ScreenCols];
bool shownValid = false;

wchar_t glyph[256];
attr_t cellAttr[256];
short cellPair[256];

const char *setCursorShape = nullptr; // DECSCUSR template, when the terminal has one
int shownVisibility = -1;
int shownShape = -1;

// ncursesw draws UTF-8 only under a UTF-8 locale; the program's characters
// are all in the table, so one is taken even when the environment names none.
void EnsureUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char *cs = nl_langinfo(CODESET);
    if (cs == nullptr || std::strcmp(cs, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void BuildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        auto wc = static_cast<wchar_t>(Cp866ToUnicode(static_cast<std::uint8_t>(b)));
        // A glyph the locale thinks is not one cell wide would shift the row.
        if (wcwidth(wc) != 1) wc = L'?';
        glyph[b] = wc;
    }
}

void SetUpColours() {
    if (has_colors()) start_color();
    const TerminalColourCaps caps{COLORS, COLOR_PAIRS, can_change_color() == TRUE,
                                  has_colors() == TRUE};
    const ColourMode mode = ChooseColourMode(caps);

    if (mode == ColourMode::Redefined16) {
        for (int d = 0; d < 16; ++d) {
            const std::uint32_t rgb = VgaRgb(d);
            auto scale = [](std::uint32_t v) { return static_cast<short>(v * 1000 / 255); };
            init_color(static_cast<short>(AnsiForDos(d)), scale(rgb >> 16 & 0xFF),
                       scale(rgb >> 8 & 0xFF), scale(rgb & 0xFF));
        }
    }
    if (mode != ColourMode::None) {
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < 16; ++fg) {
                if (mode == ColourMode::Eight && fg > 7) continue; // bold stands for bright
                const int pair = PairFor(mode, fg, bg);
                const int f = TerminalColour(mode, fg), b = TerminalColour(mode, bg);
                if (pair == 0)
                    assume_default_colors(f, b);
                else if (mode == ColourMode::Direct)
                    init_extended_pair(pair, f, b);
                else
                    init_pair(static_cast<short>(pair), static_cast<short>(f),
                              static_cast<short>(b));
            }
        }
    }
    for (int a = 0; a < 256; ++a) {
        const int fg = a & 15, bg = (a >> 4) & 7;
        attr_t at = (a & 0x80) ? A_BLINK : A_NORMAL;
        if (mode == ColourMode::None) {
            if (bg != 0) at |= A_REVERSE;
            if (fg & 8) at |= A_BOLD;
        } else if (mode == ColourMode::Eight && (fg & 8)) {
            at |= A_BOLD;
        }
        cellAttr[a] = at;
        cellPair[a] = static_cast<short>(PairFor(mode, fg, bg));
    }
}

void PutCell(int row, int col, const Cell &c) {
    const wchar_t wc[2] = {glyph[c.ch], L'\0'};
    cchar_t cc;
    setcchar(&cc, wc, cellAttr[c.attr], cellPair[c.attr], nullptr);
    // The bottom-right cell reports an error because the cursor cannot move
    // past it; the cell is drawn all the same.
    mvwadd_wch(stdscr, row, col, &cc);
}

void PlaceCursor() {
    const int visibility = Video.cursor == CursorShape::Hidden ? 0 : 1;
    if (visibility != shownVisibility) {
        curs_set(visibility);
        shownVisibility = visibility;
    }
    leaveok(stdscr, visibility == 0 ? TRUE : FALSE);
    if (visibility == 0) return;
    int x = Video.cursorX - 1, y = Video.cursorY - 1;
    x = x < 0 ? 0 : x >= ScreenCols ? ScreenCols - 1 : x;
    y = y < 0 ? 0 : y >= ScreenRows ? ScreenRows - 1 : y;
    wmove(stdscr, y, x);
}

// Bytes that ncurses has no call for go straight to the terminal, but only
// once ncurses has flushed its own: written through stdio (putp) they would
// wait in another buffer and come out later, in the middle of a screen
// update or on the shell's screen after the program.
void WriteAfterFlush(const char *bytes) {
    if (bytes != nullptr) TtyWriteAll(STDOUT_FILENO, bytes, std::strlen(bytes));
}

// The DOS underline cursor and the half block; terminals have the blinking
// underline (3) and the blinking block (1). Sent after the update that
// shows the cursor, so both reach the terminal together.
void SendCursorShape() {
    if (setCursorShape == nullptr || Video.cursor == CursorShape::Hidden) return;
    const int shape = Video.cursor == CursorShape::HalfBlock ? 1 : 3;
    if (shape == shownShape) return;
    WriteAfterFlush(tiparm(setCursorShape, shape));
    shownShape = shape;
}

void DrawTooSmall() {
    werase(stdscr);
    wchar_t text[128];
    std::swprintf(text, 128, L"Увеличьте окно терминала до 80×25 (сейчас %d×%d)", COLS, LINES);
    wattr_set(stdscr, cellAttr[0x07], cellPair[0x07], nullptr);
    mvwaddnwstr(stdscr, 0, 0, text, COLS);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    curs_set(0);
    shownVisibility = 0;
    wrefresh(stdscr);
    shownValid = false;
}

} // namespace

bool PresenterStart(std::string &failure) {
    if (active) return true;
    EnsureUtf8Locale();
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        failure = "тип терминала не задан (переменная TERM пуста)";
        return false;
    }
    const std::string unusable =
        "терминал \"" + ShownArgument(term) + "\" не знаком или не умеет ставить курсор";
    terminalScreen = newterm(nullptr, stdout, stdin);
    if (terminalScreen == nullptr) {
        // ncursesw keeps no reason. A description it could not even open
        // for want of a descriptor is no unknown terminal: one more
        // descriptor, asked for now, fails the same way.
        const int probe = dup(STDIN_FILENO);
        const int why = probe < 0 ? errno : 0;
        if (probe >= 0) close(probe);
        failure = why == EMFILE || why == ENFILE
                      ? "не могу открыть описание терминала: " + ReasonText(why)
                      : unusable;
        return false;
    }
    set_term(terminalScreen);
    // A terminal without cursor addressing (dumb, for one) would show a
    // blank screen that still acts on keys.
    const char *cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char *>(-1)) {
        endwin();
        delscreen(terminalScreen);
        terminalScreen = nullptr;
        failure = unusable;
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE); // keys are read and decoded by the program itself
    scrollok(stdscr, FALSE);
    idlok(stdscr, FALSE);
    SetUpColours();
    BuildGlyphs();
    const char *ss = tigetstr("Ss");
    setCursorShape = (ss != nullptr && ss != reinterpret_cast<const char *>(-1)) ? ss : nullptr;
    shownVisibility = -1;
    shownShape = -1;
    active = true;
    suspended = false;
    PresenterResize();
    return true;
}

bool PresenterActive() {
    return active;
}

void PresenterDraw(bool force) {
    if (!active || suspended) return;
    if (tooSmall) {
        DrawTooSmall();
        return;
    }
    if (force || !shownValid) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    const bool all = force || !shownValid;
    for (int r = 0; r < ScreenRows; ++r) {
        for (int c = 0; c < ScreenCols; ++c) {
            const Cell &cell = Video.cells[r][c];
            if (!all && cell == shown[r][c]) continue;
            PutCell(r, c, cell);
            shown[r][c] = cell;
        }
    }
    shownValid = true;
    PlaceCursor();
    wrefresh(stdscr);
    SendCursorShape();
}

void PresenterResize() {
    if (!active) return;
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    tooSmall = LINES < ScreenRows || COLS < ScreenCols;
    shownValid = false;
    PresenterDraw(true);
}

bool PresenterTooSmall() {
    return active && tooSmall;
}

void PresenterEnd() {
    if (!active) return;
    const char *se = tigetstr("Se");
    if (se != nullptr && se != reinterpret_cast<const char *>(-1)) WriteAfterFlush(se);
    curs_set(1);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    endwin();
    std::fflush(stdout);
    delscreen(terminalScreen);
    terminalScreen = nullptr;
    active = false;
    suspended = false;
    shownValid = false;
}

void PresenterSuspend() {
    if (!active || suspended) return;
    wrefresh(stdscr);
    suspended = true;
}

void PresenterResume() {
    if (!active || !suspended) return;
    suspended = false;
    shownValid = false;
    shownShape = -1;
    PresenterDraw(true);
}
