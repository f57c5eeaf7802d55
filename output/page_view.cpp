#include "output/page_view.h"

#include "base/cp866.h"
#include "base/strings.h"
#include "base/text_cells.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "output/job/print_options.h"
#include "output/page_view_keys.h"
#include "output/page_view_type.h"
#include "output/printer_port.h"
#include "output/text_page_view.h"
#include "session/graphics_state.h"
#include "session/messages.h"
#include "ui/graphics/stroke_font.h"
#include "ui/graphics/surface.h"
#include "ui/text_output.h"

namespace {
constexpr int Black = 0, Blue = 1, Yellow = 14, White = 15;
constexpr int LabelX = 60, LabelY = 334;
constexpr int HelpX = 380, HelpY = 334;
// The page area, and the screen rows above the label that the enlarged page fills.
constexpr RasterRect PageArea{90, 15, 550, 325};
constexpr int ZoomBottom = 330;

const std::string &LabelWord() {
    static const std::string s = "Страница "_cp;
    return s;
}

// Whether the page in buffer side 0 is all CP866 can show as it is written:
// then the screen at its own size strokes it as the DOS screen did.
bool PageIsCp866(const PageGeometry &g) {
    for (int t = 1; t <= g.slots && t <= PageSlotCount; ++t)
        if (UnicodePageBuffers[0].own[t - 1]) return false;
    return true;
}
} // namespace

bool EnterPageView() {
    // Without the buffer the text screen could not come back: graphics are
    // not started then, as when they fail.
    bool saved = SaveScreen(1, 1, 80, 25, false, ScreenSaveBuffer);
    if (saved) StartGraphics(GraphicsDriver, GraphicsMode, "");
    // A presenter that cannot take the display now fails the start as well,
    // with the display's own reason where it gave one.
    if (!saved || GraphicsResult() != GraphicsOk || !OpenPresenter()) {
        CloseGraphics();
        const std::string why = TakePresenterFailure();
        ErrorBox(why.empty() ? "Вся свободная память исчерпана"_cp : why);
        return false;
    }
    // Drawn larger than the screen, the page is set in the PDF's fonts.
    UsePageViewType(PrinterOptions().fontFamily, Document.IdeographLanguage);
    SetTypeGlyphSource(&PageViewType());
    SetFillStyle(SolidFill, Blue);
    FilledBar(1, 1, 639, 349); // row 0 and column 0 stay black

    SetTextStyle(TriplexFont, VerticalText, 4);
    SetColour(White);
    MoveTo(15, 80);
    DrawText("Page View");

    SetTextStyle(SmallFont, HorizontalText, 4);
    SetColour(Yellow);
    // Shown at the design's own size, the help line is the design's; larger,
    // where the enlarged view is worth having, it names + and - too, ending
    // where the design's ends.
    const std::string help = "PgUp/PgDn - листать,   Esc - выход"_cp;
    if (SurfaceOutputWidth() == SurfaceWidth && SurfaceOutputHeight() == SurfaceHeight) {
        MoveTo(HelpX, HelpY);
        DrawText(help);
    } else {
        const std::string longer = "PgUp/PgDn - листать,  +/- - масштаб,  Esc - выход"_cp;
        MoveTo(HelpX + TextWidth(help) - TextWidth(longer), HelpY);
        DrawText(longer);
    }
    return true;
}

void LeavePageView() {
    SetTypeGlyphSource(nullptr);
    CloseGraphics();
    ClosePresenter();
    HideCursor();
    RestoreScreen(1, 1, 80, 25, false, ScreenSaveBuffer);
}

void ClearPageLabel() {
    SetTextStyle(SmallFont, HorizontalText, 4);
    SetFillStyle(SolidFill, Blue);
    FilledBar(LabelX, LabelY, LabelX + TextWidth(LabelWord() + "xxxx"), 349);
}

void PreparePageArea() {
    SetColour(Black);
    SetTextStyle(SmallFont, HorizontalText, 3);
    SetViewport(90, 15, 550, 325, true);
    SetFillStyle(SolidFill, White);
    FilledBar(0, 0, 550 - 90, 325 - 15);
    MoveTo(5, 5);
}

void ShowViewLine(const std::string &text, std::size_t underlined) {
    ShowViewLine(text, Cp866ToUtf8(text), true, std::min(underlined, text.size()));
}

void ShowViewLine(const std::string &cp866, const std::string &utf8, bool strokedAtOwnSize,
                  std::size_t underlined) {
    // The type's grid is the stroked font's: a line of 100 characters takes
    // the same width in either.
    const int cellWidth64 = TextWidth(std::string(100, 'M')) * 64 / 100;
    DrawType({utf8, cp866, strokedAtOwnSize, cellWidth64, TextHeight("M"),
              static_cast<int>(underlined)});
    NextViewLine();
}

void NextViewLine() {
    MoveRelative(5 - CurrentX(), TextHeight("M"));
}

// The view on the graphics surface; false when no graphics presenter
// applies here, or the one chosen could not open (after saying why).
bool PageViewInGraphics(int p) {
    std::string whyNot;
    if (!ChooseViewPresenter(whyNot)) {
        if (!whyNot.empty()) ErrorBox(whyNot);
        return false;
    }
    if (!EnterPageView()) return false;
    const PageGeometry g = CurrentPageGeometry();
    PageViewState s = StartPageView(p);
    PageZoomState zoom{false, 0};
    for (;;) {
        if (s.redraw) {
            SetViewport(0, 0, 639, 349, true);
            ClearPageLabel();
            SetColour(Yellow);
            // The sequence number, without the numbering offset.
            DrawTextAt(LabelX, LabelY, LabelWord() + NumberToText(s.page));
            PreparePageArea();
            const bool cp866 = PageIsCp866(g);
            for (int t = s.first; t <= s.last && t <= PageSlotCount; ++t)
                ShowViewLine(OutputLine(t, 0), UnicodeOutputLine(t, 0), cp866,
                             t == g.headSlot && HeadUnderlined[0] ? TextCells(UnicodeSlot(0, t))
                                                                  : 0);
        }
        const std::uint16_t key = ReadGraphicsKey();
        const PageZoomState before = zoom;
        const PageViewStep step = ApplyPageViewKeyZoomed(s, zoom, key, Document.PageCount, g);
        if (zoom.on != before.on || zoom.top != before.top)
            SetSurfaceZoom({zoom.on, PageArea, zoom.top, ZoomBottom, Blue});
        if (step == PageViewStep::Refetch &&
            !FetchPage(static_cast<std::int16_t>(s.page), 0, false)) {
            // No message box while graphics are on: the text screen first.
            LeavePageView();
            ErrorBox("Ошибка чтения из временного файла"_cp);
            return true;
        }
        if (step == PageViewStep::Leave) {
            LeavePageView();
            // A display that went away ended the view: said once it is gone.
            const std::string why = TakePresenterFailure();
            if (!why.empty()) ErrorBox(why);
            // So is, once a run, that the PDF's fonts could not be had.
            std::string noType;
            if (TakePageViewTypeFailure(noType)) ErrorBox(noType);
            return true;
        }
    }
}

void PageView(int p) {
    if (!FetchPage(static_cast<std::int16_t>(p), 0, true)) return;
    if (PageViewInGraphics(p)) return;
    // Here no graphics presenter shows the page: the text Page View does.
    RunTextPageView(p);
}
