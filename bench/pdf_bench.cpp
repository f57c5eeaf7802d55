// Rendering a whole booklet's printer stream into a PDF: the 450 sides of a
// 900-page text, written a line at a time as the program writes them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/escp/escp_interpreter.h"
#include "output/pdf/pdf_printer.h"
#include "output/pdf/pdf_sheet_renderer.h"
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

std::vector<std::string> BookletLines() {
    const std::string stream = booklet::Stream(900, PageLine);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t end = stream.find("\r\n", at);
        // Each piece keeps its CR LF, so the pieces joined give the stream again. A tail without
        // one becomes the last piece.
        end = end == std::string::npos ? stream.size() : end + 2;
        lines.push_back(stream.substr(at, end - at));
        at = end;
    }
    return lines;
}

const std::string Path = "/tmp/pfbk-pdf-bench.pdf";

void BM_BookletThroughThePdfPrinter(benchmark::State &state) {
    // Built before the loop, so that making the text is not timed.
    const std::vector<std::string> lines = BookletLines();
    for (auto _ : state) {
        unlink(Path.c_str());
        PdfPrinter *p = PdfPrinterOpen(Path);
        // The close below is timed too, so the figure covers finishing the PDF and not just
        // handing over its lines.
        for (const std::string &l : lines)
            PdfPrinterWrite(p, reinterpret_cast<const std::uint8_t *>(l.data()), l.size());
        if (!PdfPrinterClose(p)) state.SkipWithError("the PDF was not completed");
    }
    struct stat st {};
    stat(Path.c_str(), &st);
    state.counters["pdf_bytes"] = static_cast<double>(st.st_size);
    state.counters["sides"] = 450;
    unlink(Path.c_str());
}
BENCHMARK(BM_BookletThroughThePdfPrinter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work in one process, for the share of the interpreter and the renderer.
void BM_BookletRenderedInProcess(benchmark::State &state) {
    const std::string stream = booklet::Stream(900, PageLine);
    for (auto _ : state) {
        const int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // One renderer serves all iterations and is opened anew for each.
        static PdfSheetRenderer r;
        PdfRendererOpen(r, fd);
        EscpInterpreter p;
        EscpInit(
            p,
            [](void *ctx, const EscpSheet &s) {
                // A lambda passed as a plain function pointer can't capture, so the renderer
                // arrives through ctx.
                PdfRendererAddSheet(*static_cast<PdfSheetRenderer *>(ctx), s);
            },
            &r);
        EscpFeed(p, reinterpret_cast<const std::uint8_t *>(stream.data()), stream.size());
        // The interpreter is finished before the renderer and the descriptor are closed, so a
        // sheet delivered here still has somewhere to go.
        EscpFinish(p);
        PdfRendererClose(r);
        close(fd);
    }
    unlink(Path.c_str());
}
BENCHMARK(BM_BookletRenderedInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterpreterOnly(benchmark::State &state) {
    const std::string stream = booklet::Stream(900, PageLine);
    for (auto _ : state) {
        EscpInterpreter p;
        // With no sheet callback nothing is rendered, which leaves the interpreter's own share.
        EscpInit(p, nullptr, nullptr);
        EscpFeed(p, reinterpret_cast<const std::uint8_t *>(stream.data()), stream.size());
        EscpFinish(p);
        benchmark::DoNotOptimize(p.sheetsOut);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_InterpreterOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
