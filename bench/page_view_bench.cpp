// The Page View's three moments as the terminal sees them: opening it (the
// screen drawn with the first page), a page turn (the page read again from
// the store, the label and the page area cleared, 50 lines of stroked text
// drawn) and a zoom, each drawn afresh at the terminal's size and encoded as
// kitty graphics or sixel. The baseline is the same work at the design's
// 640 x 350; the figures of interest are for a terminal of 1600 x 1000 and
// one of 800 x 500, with the page set in type (type1) beside the same page
// stroked (type0).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "output/page_view.h"
#include "session/graphics_state.h"
#include "settings/settings.h"
#include "ui/graphics/kitty_encoder.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/presenter.h"
#include "ui/graphics/sixel_encoder.h"
#include "ui/graphics/surface.h"
#include "ui/graphics/surface_raster.h"
#include "ui/headless.h"

namespace {
// Two full pages of 53 lines of 100 characters, Cyrillic, Latin and a frame.
struct Fixture {
    std::filesystem::path dir, old;
    Fixture() {
        UseHeadlessBackend();
        char tmpl[] = "/tmp/pfbk-bench-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        SetDefaultSettings();
        CreatePageStore();
        const std::string line = Utf8ToCp866(
            "║ Съешь же ещё этих мягких французских булок, да выпей чаю. The quick brown fox "
            "jumps over ║");
        for (int page = 0; page < 2; ++page) {
            ClearPageBuffer(0);
            for (int k = 1; k <= 53; ++k)
                PageSlot(0, k).assign(Cut(PadRight(NumberToText(k) + " " + line, 100), 100));
            if (!StorePage(static_cast<std::uint16_t>(page))) std::abort();
        }
        UseGraphicsPresenter(&HeadlessGraphicsPresenter);
        RegisterGraphicsDriverAndFonts();
        StartGraphics(EgaDriver, EgaHiMode, "");
        if (GraphicsResult() != GraphicsOk) std::abort();
    }
    ~Fixture() {
        CloseGraphics();
        DisposePageStore();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

void Flip(int page) {
    if (!FetchPage(static_cast<std::int16_t>(page), 0, false)) std::abort();
    SetViewport(0, 0, 639, 349, true);
    ClearPageLabel();
    SetColour(14);
    DrawTextAt(60, 334, Utf8ToCp866("Страница ") + NumberToText(page));
    PreparePageArea();
    for (int t = 1; t <= 50; ++t)
        ShowViewLine(OutputLine(t, 0));
}

void BM_PageFlipOnSurface(benchmark::State &state) {
    Fixture f;
    int page = 1;
    for (auto _ : state) {
        Flip(page);
        page = 3 - page;
        benchmark::DoNotOptimize(Surface.pixels[100][100]);
    }
}
BENCHMARK(BM_PageFlipOnSurface)->Unit(benchmark::kMillisecond);

enum Moment { Open, Turn, Zoom };
enum Encoding { Kitty, Sixel };

// range(0): the moment, range(1): the encoding, range(2) x range(3): the
// terminal's text area in pixels (80 x 25 cells), range(4): type or strokes.
void BM_PageViewShown(benchmark::State &state) {
    Fixture f;
    CloseGraphics();
    static std::uint8_t saveBuffer[ScreenSaveBufferSize];
    ScreenSaveBuffer = saveBuffer;
    GraphicsDriver = EgaDriver;
    GraphicsMode = EgaHiMode;
    const auto moment = static_cast<Moment>(state.range(0));
    const auto encoding = static_cast<Encoding>(state.range(1));
    const bool type = state.range(4) != 0;
    auto enter = [&] {
        if (!EnterPageView()) std::abort();
        if (!type) SetTypeGlyphSource(nullptr);
    };
    const PictureSize room = TerminalPictureRoom(static_cast<int>(state.range(2)),
                                                 static_cast<int>(state.range(3)), 80, 25);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(room.width) * room.height);
    auto show = [&] {
        SetSurfaceOutputSize(room.width, room.height);
        RenderSurface(picture.data(), room.width, room.height);
        return encoding == Kitty ? EncodeKitty(picture, room.width, room.height)
                                 : EncodeSixel(picture, room.width, room.height);
    };
    if (moment != Open) {
        enter();
        Flip(1);
    }
    int page = 1;
    bool zoomed = false;
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (moment == Open) {
            SetSurfaceOutputSize(room.width, room.height);
            enter();
            Flip(1);
        } else if (moment == Turn) {
            page = 3 - page;
            Flip(page);
        } else {
            zoomed = !zoomed;
            SetSurfaceZoom({zoomed, {90, 15, 550, 325}, 0, 330, 1});
        }
        const std::string out = show();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
        if (moment == Open) {
            state.PauseTiming();
            LeavePageView();
            state.ResumeTiming();
        }
    }
    if (moment != Open) LeavePageView();
    ScreenSaveBuffer = nullptr;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["width"] = room.width;
}
BENCHMARK(BM_PageViewShown)
    ->ArgNames({"moment", "kitty0_sixel1", "w", "h", "type"})
    ->ArgsProduct({{Open, Turn, Zoom}, {Kitty, Sixel}, {640}, {375}, {1}})
    ->ArgsProduct({{Open, Turn, Zoom}, {Kitty, Sixel}, {800}, {500}, {0, 1}})
    ->ArgsProduct({{Open, Turn, Zoom}, {Kitty, Sixel}, {1600}, {1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
