#include "ui/terminal/presenter.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "base/reason_text.h"
#include "base/shown_argument.h"
#include "base/write_all.h"
#include "ui/cell_canvas.h"
#include "ui/terminal/colours.h"
#include "ui/terminal/device_attributes.h"
#include "ui/terminal/terminal_query.h"
#include "ui/terminal/terminfo_strings.h"
#include "ui/terminal/tty_guard.h"
#include "ui/terminal/tty_input.h"

namespace {

bool active = false;
bool suspended = false;
bool tooSmall = false;
int cols = ScreenCols, rows = ScreenRows;

// What the terminal shows now, so that only changed cells are sent.
std::vector<CanvasCell> shown;
bool shownValid = false;

// A copy of the canvas shown instead of Video, while there is one.
bool canvasUp = false;
std::vector<CanvasCell> canvas;
int canvasCols = 0, canvasRows = 0;

CanvasCell glyph[256]; // each CP866 byte of Video as the terminal shows it
// What each DOS attribute takes: its attributes from a reset on (bold, blink,
// reverse), its foreground and its background colour.
struct AttrBytes {
    std::string flags, fg, bg;
};
// Made when the terminal is taken: a print without the screen builds none.
std::vector<AttrBytes> attrBytes;
ColourMode mode = ColourMode::None;
bool terminfoDirect = false; // setaf takes 24-bit values itself

// What drawing needs from the description.
struct Strings {
    std::string clear, sgr0, bold, blink, rev, civis, cnorm, smcup, rmcup, setShape, endShape;
    std::string rmam, smam;
    bool autoMargin, wrapGlitch;
} caps;

// The bytes of one update, written in one go.
std::string out;
int atRow = -1, atCol = -1; // where the terminal's cursor is; -1 unknown
int shownAttr = -1;
int shownVisibility = -1;
int shownShape = -1;

// Glyph widths are asked of the locale: a UTF-8 one is taken even when the
// environment names none, since the program's characters are all in it.
void EnsureUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char *cs = nl_langinfo(CODESET);
    if (cs == nullptr || std::strcmp(cs, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void BuildGlyphs() {
    for (int b = 0; b < 256; ++b) {
        auto wc = static_cast<wchar_t>(Cp866ToUnicode(static_cast<std::uint8_t>(b)));
        // A glyph the locale thinks is not one cell wide would shift the row.
        const std::string utf8 =
            wcwidth(wc) == 1 ? Cp866ToUtf8(std::string(1, static_cast<char>(b))) : "?";
        CanvasCell &c = glyph[b];
        c = AsciiCell(' ', 0);
        utf8.copy(c.text, CanvasCell::Capacity);
        c.len = static_cast<std::uint8_t>(utf8.size());
    }
}

std::string Foreground(int dos) {
    const int c = TerminalColour(mode, dos);
    if (mode == ColourMode::Direct && !terminfoDirect)
        return "\x1b[38;2;" + std::to_string(c >> 16 & 0xFF) + ";" + std::to_string(c >> 8 & 0xFF) +
               ";" + std::to_string(c & 0xFF) + "m";
    return TerminfoParam("setaf", c);
}

std::string Background(int dos) {
    const int c = TerminalColour(mode, dos);
    if (mode == ColourMode::Direct && !terminfoDirect)
        return "\x1b[48;2;" + std::to_string(c >> 16 & 0xFF) + ";" + std::to_string(c >> 8 & 0xFF) +
               ";" + std::to_string(c & 0xFF) + "m";
    return TerminfoParam("setab", c);
}

void BuildAttributes() {
    attrBytes.assign(256, AttrBytes{});
    for (int a = 0; a < 256; ++a) {
        const int fg = a & 15, bg = (a >> 4) & 7;
        AttrBytes &b = attrBytes[a];
        b = AttrBytes{caps.sgr0, "", ""};
        if (mode == ColourMode::None) {
            if (bg != 0) b.flags += caps.rev;
            if (fg & 8) b.flags += caps.bold;
        } else if (mode == ColourMode::Eight && (fg & 8)) {
            b.flags += caps.bold; // bold stands for bright
        }
        if (a & 0x80) b.flags += caps.blink;
        if (mode != ColourMode::None) {
            b.fg = Foreground(fg);
            b.bg = Background(bg);
        }
    }
}

// From the attribute shown to another: only the colour that changed, unless
// an attribute must go, which takes a reset first.
void SetAttr(int attr) {
    const AttrBytes &to = attrBytes[attr];
    if (shownAttr < 0 || attrBytes[shownAttr].flags != to.flags) {
        out += to.flags + to.fg + to.bg;
    } else {
        const AttrBytes &from = attrBytes[shownAttr];
        if (from.fg != to.fg) out += to.fg;
        if (from.bg != to.bg) out += to.bg;
    }
    shownAttr = attr;
}

void SetPalette() {
    for (int d = 0; d < 16; ++d) {
        const std::uint32_t rgb = VgaRgb(d);
        // Rounded up, so that the terminal's own scaling back gives v again.
        auto scale = [](std::uint32_t v) { return static_cast<int>((v * 1000 + 254) / 255); };
        out += TerminfoParam("initc", AnsiForDos(d), scale(rgb >> 16 & 0xFF),
                             scale(rgb >> 8 & 0xFF), scale(rgb & 0xFF));
    }
}

void Flush() {
    if (!out.empty()) WriteAll(STDOUT_FILENO, out.data(), out.size());
    out.clear();
}

void MoveTo(int row, int col) {
    if (row == atRow && col == atCol) return;
    out += TerminfoParam("cup", row, col);
    atRow = row;
    atCol = col;
}

void Put(int row, int col, const CanvasCell &c) {
    // The right half of a wide character came with its left one.
    if (c.part == CellPart::WideRight) return;
    const int width = c.part == CellPart::WideLeft ? 2 : 1;
    const bool corner = row == rows - 1 && col + width - 1 == cols - 1;
    // Without the wrap glitch, the last cell would scroll the screen: the
    // margin is turned off for it, or it stays as it is.
    if (corner && caps.autoMargin && !caps.wrapGlitch && caps.rmam.empty()) return;
    MoveTo(row, col);
    if (c.attr != shownAttr) SetAttr(c.attr);
    if (corner && caps.autoMargin && !caps.wrapGlitch) out += caps.rmam;
    out.append(c.text, c.len);
    if (corner && caps.autoMargin && !caps.wrapGlitch) out += caps.smam;
    // After a wide character the next cell is addressed afresh: a terminal
    // that counts its width otherwise shifts no more than that one.
    if (width == 2)
        atRow = atCol = -1;
    else if (++atCol >= cols)
        atRow = atCol = -1; // the cursor stands at the margin now
}

// The cell the terminal is to show at (row, col), 0-based.
CanvasCell Wanted(int row, int col, int left, int top) {
    if (canvasUp) {
        if (row < canvasRows && col < canvasCols)
            return canvas[static_cast<std::size_t>(row) * static_cast<std::size_t>(canvasCols) +
                          static_cast<std::size_t>(col)];
        return AsciiCell(' ', 0x07);
    }
    const int r = row - top, c = col - left;
    if (r >= 0 && r < ScreenRows && c >= 0 && c < ScreenCols) {
        CanvasCell cell = glyph[Video.cells[r][c].ch];
        cell.attr = Video.cells[r][c].attr;
        return cell;
    }
    return AsciiCell(' ', Video.surroundAttr);
}

void ClearAll() {
    out += caps.sgr0 + caps.clear;
    shownAttr = -1;
    atRow = atCol = -1;
}

void PlaceCursor(int left, int top) {
    const bool visible = Video.cursor != CursorShape::Hidden && !canvasUp;
    if (visible) {
        int x = Video.cursorX - 1, y = Video.cursorY - 1;
        x = x < 0 ? 0 : x >= ScreenCols ? ScreenCols - 1 : x;
        y = y < 0 ? 0 : y >= ScreenRows ? ScreenRows - 1 : y;
        MoveTo(y + top, x + left);
    }
    if ((visible ? 1 : 0) != shownVisibility) {
        out += visible ? caps.cnorm : caps.civis;
        shownVisibility = visible ? 1 : 0;
    }
    // The DOS underline cursor and the half block; terminals have the
    // blinking underline (3) and the blinking block (1).
    if (visible && !caps.setShape.empty()) {
        const int shape = Video.cursor == CursorShape::HalfBlock ? 1 : 3;
        if (shape != shownShape) {
            out += TerminfoParam("Ss", shape);
            shownShape = shape;
        }
    }
}

void DrawTooSmall() {
    ClearAll();
    const std::string text = "Увеличьте окно терминала до 80×25 (сейчас " + std::to_string(cols) +
                             "×" + std::to_string(rows) + ")";
    MoveTo(0, 0);
    SetAttr(0x07);
    // Cut to the width by characters, not bytes.
    int n = 0;
    for (std::size_t i = 0; i < text.size() && n < cols; ++n) {
        std::size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
            ++len;
        out.append(text, i, len);
        i += len;
    }
    out += caps.sgr0 + caps.civis;
    shownAttr = -1;
    atRow = atCol = -1;
    shownVisibility = 0;
    shownValid = false;
    Flush();
}

void ReadSize() {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    } else {
        cols = TerminfoNumber("cols") > 0 ? TerminfoNumber("cols") : ScreenCols;
        rows = TerminfoNumber("lines") > 0 ? TerminfoNumber("lines") : ScreenRows;
    }
    tooSmall = rows < ScreenRows || cols < ScreenCols;
}

// Asks the terminal for a palette entry, with the device attributes behind
// it: their answer coming first means the palette question has none. Bytes
// that are neither answer are keys.
bool PaletteReadsBack(std::uint32_t expected) {
    const int index = AnsiForDos(ProbeDosColour);
    PaletteReply reply{0, 0, -1, 0};
    const std::string question = "\x1b]4;" + std::to_string(index) + ";?\x1b\\\x1b[c";
    AskTerminal(question, 500, [&](std::string &buf) {
        DeviceAttributesReply da{0, 0, false};
        if (!FindDeviceAttributesReply(buf, da)) return false;
        buf.erase(da.at, da.length);
        if (FindPaletteReply(buf, reply)) buf.erase(reply.at, reply.length);
        DropPaletteReplies(buf);
        return true;
    });
    auto near = [](std::uint32_t a, std::uint32_t b, int shift) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        return d >= -2 && d <= 2;
    };
    return reply.index == index && near(reply.rgb, expected, 16) && near(reply.rgb, expected, 8) &&
           near(reply.rgb, expected, 0);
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
    if (!TerminfoLibraryLoad(failure)) return false;
    // A terminal without cursor addressing (dumb, for one) would show a
    // blank screen that still acts on keys.
    if (!TerminfoLoad(STDOUT_FILENO) || TerminfoString("cup").empty()) {
        // A description that could not even be opened for want of a
        // descriptor is no unknown terminal: one more descriptor, asked for
        // now, fails the same way.
        const int probe = dup(STDIN_FILENO);
        const int why = probe < 0 ? errno : 0;
        if (probe >= 0) close(probe);
        failure =
            why == EMFILE || why == ENFILE
                ? "не могу открыть описание терминала: " + ReasonText(why)
                : "терминал \"" + ShownArgument(term) + "\" не знаком или не умеет ставить курсор";
        return false;
    }
    caps.clear = TerminfoString("clear");
    caps.sgr0 = TerminfoString("sgr0");
    caps.bold = TerminfoString("bold");
    caps.blink = TerminfoString("blink");
    caps.rev = TerminfoString("rev");
    caps.civis = TerminfoString("civis");
    caps.cnorm = TerminfoString("cnorm");
    caps.smcup = TerminfoString("smcup");
    caps.rmcup = TerminfoString("rmcup");
    caps.setShape = TerminfoString("Ss");
    caps.endShape = TerminfoString("Se");
    caps.rmam = TerminfoString("rmam");
    caps.smam = TerminfoString("smam");
    caps.autoMargin = TerminfoFlag("am");
    caps.wrapGlitch = TerminfoFlag("xenl");

    const int colours = TerminfoNumber("colors");
    terminfoDirect = colours >= 0x1000000;
    const TerminalColourCaps cc{
        colours, TerminfoFlag("ccc") && !TerminfoString("initc").empty(),
        !TerminfoString("setaf").empty() && !TerminfoString("setab").empty(),
        TerminfoFlag("RGB") || TerminfoNumber("RGB") > 0 || TerminfoFlag("Tc") ||
            ColourTermSaysDirect(std::getenv("COLORTERM")),
        true};
    // The palette is taken on trust until PresenterSettleColours has asked.
    mode = ChooseColourMode(cc);
    BuildAttributes();
    BuildGlyphs();

    // Keys are read and decoded by the program itself, a byte at a time.
    TtyGuardKeyReadModes();
    out += caps.smcup;
    if (mode == ColourMode::Redefined16) SetPalette();
    ClearAll();
    Flush();
    shownVisibility = -1;
    shownShape = -1;
    active = true;
    suspended = false;
    canvasUp = false;
    ReadSize();
    return true;
}

void PresenterSettleColours() {
    if (!active || mode != ColourMode::Redefined16) return;
    if (PaletteReadsBack(VgaRgb(ProbeDosColour))) return;
    // The palette stays as it was; the colours are the nearest it has.
    out += TerminfoString("oc");
    const int colours = TerminfoNumber("colors");
    mode = ChooseColourMode({colours, true, true, false, false});
    BuildAttributes();
    shownValid = false;
    shownAttr = -1;
    Flush();
}

bool PresenterActive() {
    return active;
}

void PresenterDraw(bool force) {
    if (!active || suspended) return;
    if (tooSmall && !canvasUp) {
        DrawTooSmall();
        return;
    }
    const bool all = force || !shownValid;
    if (all) {
        ClearAll();
        CanvasCell none = AsciiCell(' ', 0);
        none.len = 0;
        shown.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), none);
    }
    // The 80 x 25 stands in the middle of a larger terminal.
    const int left = (cols - ScreenCols) / 2, top = (rows - ScreenRows) / 2;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const CanvasCell want = Wanted(r, c, left, top);
            CanvasCell &now = shown[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                                    static_cast<std::size_t>(c)];
            if (!all && want == now) continue;
            Put(r, c, want);
            now = want;
        }
    }
    shownValid = true;
    PlaceCursor(left, top);
    Flush();
}

void PresenterResize() {
    if (!active) return;
    ReadSize();
    shownValid = false;
    PresenterDraw(true);
}

bool PresenterTooSmall() {
    // Under a picture of the graphics view the request is not on the screen.
    return active && tooSmall && !canvasUp && !suspended;
}

void PresenterCellSize(int &c, int &r) {
    c = cols;
    r = rows;
}

void PresenterShowCells(const CanvasCell *cells, int c, int r) {
    if (!active) return;
    // From the canvas back to Video (or the other way): drawn in full.
    if (canvasUp != (cells != nullptr)) shownValid = false;
    canvasUp = cells != nullptr;
    canvasCols = canvasUp ? c : 0;
    canvasRows = canvasUp ? r : 0;
    if (canvasUp)
        canvas.assign(cells, cells + static_cast<std::size_t>(c) * static_cast<std::size_t>(r));
    else
        canvas.clear();
    PresenterDraw(false);
}

void PresenterEnd() {
    if (!active) return;
    out += caps.endShape + caps.sgr0 + TerminfoString("op");
    if (mode == ColourMode::Redefined16) out += TerminfoString("oc");
    out += caps.cnorm + caps.rmcup;
    Flush();
    TtyGuardRestoreModes();
    active = false;
    suspended = false;
    shownValid = false;
    canvasUp = false;
}

void PresenterSuspend() {
    if (!active || suspended) return;
    Flush();
    suspended = true;
}

void PresenterResume() {
    if (!active || !suspended) return;
    suspended = false;
    shownValid = false;
    shownShape = -1;
    PresenterDraw(true);
}
