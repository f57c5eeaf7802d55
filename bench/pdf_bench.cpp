// Drawing a whole booklet into a PDF: the 450 sides of a 900-page text, as
// the print run hands them over, in Russian and in Chinese.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/utf8.h"
#include "output/pdf/pdf_printer.h"
#include "output/pdf/pdf_sheet_renderer.h"
#include "tests/support/booklet_sides.h"
#include "tests/support/booklet_stream.h"

namespace {

// CP866 prose: Cyrillic words of 2 to 9 letters, lines of 40 to 100 columns,
// a box-drawn table now and then.
std::string PageLine(int page, int slot) {
    // The foot slot is tested first because it would otherwise fall under the next test and come
    // out empty. Text fills slots 3 to LinesPerPage + 2, and the other slots are empty lines.
    if (slot == booklet::Slots) return booklet::Foot(page);
    if (slot < 3 || slot > booklet::LinesPerPage + 2) return "";
    // The seed depends only on page and slot, so a line has the same text in every run: page 1,
    // slot 3 starts from 131 + 23757 = 23888.
    std::uint32_t seed = static_cast<std::uint32_t>(page * 131 + slot * 7919);
    // The low bits of such a generator repeat after few steps, so only the upper 16 are used.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    if (slot % 17 == 0)
        return "\xb3 \xac\xae\xa4\xa5\xab\xec \xb3 " + std::to_string(page) + " \xb3" +
               std::string(60, '\xc4') + "\xb4";
    std::string s;
    const std::size_t width = 40 + next() % 61;
    while (s.size() < width) {
        const int n = 2 + static_cast<int>(next() % 8);
        for (int i = 0; i < n; ++i) {
            const unsigned c = next() % 32;
            // CP866 keeps its small Cyrillic letters in two runs with the box characters between
            // them, so c = 15 gives 0xAF and c = 16 jumps to 0xE0.
            s += static_cast<char>(c < 16 ? 0xA0 + c : 0xE0 + (c - 16)); // а..п, р..я
        }
        s += ' ';
    }
    // The last word and its blank can overshoot the width by up to 9 characters, and the cut may
    // fall inside a word.
    s.resize(width);
    return s;
}

// Chinese prose: lines of 20 to 50 ideographs (40 to 100 cells) from the
// 3,000 most used, a full stop now and then.
std::string ChineseLine(int page, int slot) {
    if (slot == booklet::Slots) return booklet::Foot(page);
    if (slot < 3 || slot > booklet::LinesPerPage + 2) return "";
    std::uint32_t seed = static_cast<std::uint32_t>(page * 131 + slot * 7919);
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::string s;
    const int n = 20 + static_cast<int>(next() % 31);
    for (int i = 0; i < n; ++i) {
        const char32_t c = i % 12 == 11 ? U'\u3002' : static_cast<char32_t>(0x4E00 + next() % 3000);
        AppendUtf8(s, c);
    }
    return s;
}

std::string RussianLine(int page, int slot) {
    return Cp866ToUtf8(PageLine(page, slot));
}

const std::string Path = "/tmp/pfbk-pdf-bench.pdf";

void Through(benchmark::State &state, int pages, booklet::PageSlotUtf8 text) {
    const std::vector<SheetSide> sides = booklet::Sides(pages, text);
    for (auto _ : state) {
        unlink(Path.c_str());
        PdfPrinter *p = PdfPrinterOpen(Path);
        for (const SheetSide &s : sides)
            PdfPrinterWriteSide(p, s);
        if (!PdfPrinterClose(p)) state.SkipWithError("the PDF was not completed");
    }
    struct stat st {};
    stat(Path.c_str(), &st);
    state.counters["pdf_bytes"] = static_cast<double>(st.st_size);
    state.counters["sides"] = static_cast<double>(sides.size());
    unlink(Path.c_str());
}

void BM_BookletThroughThePdfPrinter(benchmark::State &state) {
    Through(state, 900, RussianLine);
}
BENCHMARK(BM_BookletThroughThePdfPrinter)->Unit(benchmark::kMillisecond)->UseRealTime();

// 300 pages of Russian beside 300 of Chinese: the ideographs' fallback face,
// two-byte codes and centring within twice the time.
void BM_Russian300Pages(benchmark::State &state) {
    Through(state, 300, RussianLine);
}
BENCHMARK(BM_Russian300Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Chinese300Pages(benchmark::State &state) {
    Through(state, 300, ChineseLine);
}
BENCHMARK(BM_Chinese300Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drawing in one process, for the renderer's share.
void BM_BookletRenderedInProcess(benchmark::State &state) {
    const std::vector<SheetSide> sides = booklet::Sides(900, RussianLine);
    for (auto _ : state) {
        const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        static PdfSheetRenderer r;
        PdfRendererOpen(r, fd);
        for (const SheetSide &s : sides)
            PdfRendererAddSide(r, s);
        PdfRendererClose(r);
        close(fd);
    }
    unlink(Path.c_str());
}
BENCHMARK(BM_BookletRenderedInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
