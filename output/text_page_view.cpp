#include "output/text_page_view.h"

#include <algorithm>

#include "base/cp866.h"
#include "base/strings.h"
#include "base/text_cells.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "session/messages.h"
#include "settings/settings.h"
#include "ui/cell_canvas.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace {
constexpr std::uint8_t DeskAttr = 0x1F;  // the graphics view's blue
constexpr std::uint8_t PaperAttr = 0x70; // black on light grey
constexpr std::uint8_t UnderlineAttr =
    0x71;                                 // blue on the paper, as a colour screen shows underline
constexpr std::uint8_t StatusAttr = 0x1E; // yellow on blue, as the graphics view's texts
constexpr int SideStep = 8;               // columns a Left or Right moves
// While waiting for a key, how often the window's size is looked at.
constexpr int ResizeCheckMs = 100;

// The page's lines as the Unicode pages hold them, in cells.
int PageWidth(const PageGeometry &g) {
    int w = Settings.LineWidth;
    for (int t = 1; t <= g.slots; ++t)
        w = std::max(w, static_cast<int>(TextCells(UnicodeOutputLine(t, 0))));
    return w;
}

// A page line in the cells its characters take, its first `underlined`
// cells underlined (the text of a head printed underlined).
void DrawLine(int col, int row, const std::string &line, std::size_t underlined) {
    CanvasWriteUtf8(col, row, line, PaperAttr, underlined, UnderlineAttr);
}

void DrawStatusLine(const TextViewLayout &l, int page) {
    const int row = l.deviceRows;
    CanvasWrite(1, row, std::string(static_cast<std::size_t>(l.deviceCols), ' '), StatusAttr);
    // The sequence number, without the numbering offset.
    CanvasWrite(2, row, "Страница "_cp + NumberToText(page), StatusAttr);
    const bool moves = l.maxTop > 0 || l.maxLeft > 0;
    const std::string help = moves ? "PgUp/PgDn - листать,  стрелки - сдвиг,  Esc - выход"_cp
                                   : "PgUp/PgDn - листать,   Esc - выход"_cp;
    const int at = std::max(16, l.deviceCols - static_cast<int>(help.size()));
    CanvasWrite(at, row, help, StatusAttr);
}

void Draw(const TextViewLayout &l, const TextViewState &s, int pageWidth, const PageGeometry &g) {
    OpenCanvas(DeskAttr);
    // Content coordinates (0-based) to device cells: moved or centred.
    const int dc = l.maxLeft > 0 ? -s.left : l.offsetCol;
    const int dr = l.maxTop > 0 ? -s.top : l.offsetRow;
    for (int r = 0; r < l.contentRows; ++r) {
        const int row = r + dr + 1;
        if (row < 1 || row >= l.deviceRows) continue;
        CanvasWrite(dc + 2, row, std::string(static_cast<std::size_t>(pageWidth + 2), ' '),
                    PaperAttr);
        const int slot = r; // row 0 and the last row are the paper's blank edge
        if (slot >= 1 && slot <= g.slots)
            DrawLine(dc + 3, row, UnicodeOutputLine(slot, 0),
                     slot == g.headSlot && HeadUnderlined[0] ? TextCells(UnicodeSlot(0, slot)) : 0);
    }
    DrawStatusLine(l, s.page);
}

// A key, or 0 when the window's size changed while waiting.
std::uint16_t WaitKey(int cols, int rows) {
    for (;;) {
        PresentCanvas();
        std::uint16_t code = 0;
        if (ReadKeyCodeWithin(ResizeCheckMs, code)) return code;
        int c = 0, r = 0;
        DeviceCellSize(c, r);
        if (c != cols || r != rows) return 0;
    }
}
} // namespace

TextViewLayout LayOutTextView(int deviceCols, int deviceRows, int pageWidth, int pageSlots) {
    TextViewLayout l{};
    l.deviceCols = deviceCols;
    l.deviceRows = deviceRows;
    l.contentCols = pageWidth + 4;
    l.contentRows = pageSlots + 2;
    const int rows = std::max(0, deviceRows - 1); // above the status line
    l.maxLeft = std::max(0, l.contentCols - deviceCols);
    l.maxTop = std::max(0, l.contentRows - rows);
    l.offsetCol = std::max(0, (deviceCols - l.contentCols) / 2);
    l.offsetRow = std::max(0, (rows - l.contentRows) / 2);
    return l;
}

TextViewStep ApplyTextViewKey(TextViewState &s, std::uint16_t key, int pageCount,
                              const TextViewLayout &l) {
    switch (key) {
    case Key::PgUp:
    case Key::PgDn:
    case Key::Home:
    case Key::End:
        if (key == Key::PgUp && s.page > 1) --s.page;
        if (key == Key::PgDn && s.page < pageCount) ++s.page;
        if (key == Key::Home) s.page = 1;
        if (key == Key::End) s.page = pageCount;
        // Read again and shown from its top, as the graphics view does; the
        // side the user moved to stays.
        s.top = 0;
        return TextViewStep::Refetch;
    case Key::Esc:
        return TextViewStep::Leave;
    case Key::Up:
        --s.top;
        break;
    case Key::Down:
        ++s.top;
        break;
    case Key::Left:
        s.left -= SideStep;
        break;
    case Key::Right:
        s.left += SideStep;
        break;
    case Key::CtrlHome:
        s.top = 0;
        break;
    case Key::CtrlEnd:
        s.top = l.maxTop;
        break;
    default:
        break;
    }
    s.top = std::clamp(s.top, 0, l.maxTop);
    s.left = std::clamp(s.left, 0, l.maxLeft);
    return TextViewStep::Stay;
}

void RunTextPageView(int p) {
    if (!FetchPage(static_cast<std::int16_t>(p), 0, true)) return;
    const PageGeometry g = CurrentPageGeometry();
    TextViewState s{p, 0, 0};
    for (;;) {
        int cols = 0, rows = 0;
        DeviceCellSize(cols, rows);
        const int width = PageWidth(g);
        const TextViewLayout l = LayOutTextView(cols, rows, width, g.slots);
        s.top = std::clamp(s.top, 0, l.maxTop);
        s.left = std::clamp(s.left, 0, l.maxLeft);
        Draw(l, s, width, g);
        const std::uint16_t key = WaitKey(cols, rows);
        if (key == 0) continue; // the window changed: laid out again
        const TextViewStep step = ApplyTextViewKey(s, key, Document.PageCount, l);
        if (step == TextViewStep::Refetch &&
            !FetchPage(static_cast<std::int16_t>(s.page), 0, false)) {
            // The text screen first, then the message on it.
            CloseCanvas();
            ErrorBox("Ошибка чтения из временного файла"_cp);
            return;
        }
        if (step == TextViewStep::Leave) {
            CloseCanvas();
            return;
        }
    }
}
