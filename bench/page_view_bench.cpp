// A page flip of the Page View: the page read again from the store, the
// label and the page area cleared, 50 lines of stroked text drawn; then the
// same flip as the terminal sees it, scaled and encoded as sixel graphics.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "output/page_view.h"
#include "settings/settings.h"
#include "ui/cp866.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/presenter.h"
#include "ui/graphics/sixel_encoder.h"
#include "ui/graphics/surface.h"
#include "ui/headless.h"
#include "ui/strings.h"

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

// The size of the picture in an xterm of 100 x 30 cells of 9 x 19 pixels,
// and at xterm's largest.
void BM_PageFlipAsSixel(benchmark::State &state) {
    Fixture f;
    const PictureSize size =
        FitPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> scaled;
    int page = 1;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Flip(page);
        page = 3 - page;
        ScaleSurface(size, scaled);
        std::string out = EncodeSixel(scaled, size.width, size.height);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sixel_bytes"] = static_cast<double>(bytes);
    state.counters["width"] = size.width;
}
BENCHMARK(BM_PageFlipAsSixel)->Args({900, 551})->Args({1000, 1000})->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
