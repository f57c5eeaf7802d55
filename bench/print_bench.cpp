// The whole printer stream of a loaded 900-page text (every prompt answered
// with Enter, into a file), next to its floor: writing the same bytes, in
// lines of the same sizes, to a file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_store.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace {

// Measures a full print run against plain write calls that put the same bytes into the same file.
// Setup makes the text in a temporary directory, loads it, prints it once and cuts the result into
// StreamLines; both benchmarks call it before their timed loop. BM_WriteSameBytes replays
// StreamLines, and both take their byte rate from StreamBytes, so the two figures compare
// directly.
std::string Dir, OutPath;
std::vector<std::string> StreamLines; // the stream cut after every CR LF and FF

void AnswerEnter() {
    HeadlessPushKey(Key::Enter);
}

void MakeText(const std::string &path) {
    static const std::string words[] = {"Глава"_cp,    "текст"_cp, "книжка"_cp, "page",
                                        "страница"_cp, "и"_cp,     "booklet",   "печать"_cp};
    std::string text;
    unsigned seed = 777;
    for (int i = 0; i < 900 * 53; ++i) {
        // Unsigned overflow wraps by definition, so the fixed seed gives the same text on every
        // run.
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 13, so a line has 2 to 15 words; word w is picked by three bits of
        // seed, from bit w % 16 up.
        int n = 2 + static_cast<int>((seed >> 16) % 14);
        for (int w = 0; w < n; ++w)
            text += words[(seed >> (w % 16)) % 8] + ' ';
        text += "\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
}

void Setup() {
    // The library may call a benchmark function several times while it settles the iteration
    // count, and both benchmarks need this state, so the work is done once.
    static bool done = false;
    if (done) return;
    done = true;
    char tmpl[] = "/tmp/pfbk-printbench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    Dir = tmpl;
    std::filesystem::current_path(Dir);
    OutPath = Dir + "/out.prn";
    UseHeadlessBackend();
    HeadlessOnEmpty(AnswerEnter);
    if (!BuildWindowSet()) std::abort();
    SetDefaultSettings();
    CreatePageStore();
    MakeText(Dir + "/BOOK.TXT");
    LoadText(Dir + "/BOOK.TXT");
    if (Document.PageCount != 900) std::abort();
    // One print, cut into its writes, for the floor.
    PrinterOpenAtStartUp(OutPath);
    PrintRun(1, 900);
    PrinterClose();
    std::ifstream f(OutPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string all = ss.str();
    std::size_t from = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The ending stays with its piece: "ab", CR, LF, FF gives "ab" with its CR LF, then the FF
        // alone. An LF without a CR before it cuts nothing.
        if ((all[i] == '\n' && i > 0 && all[i - 1] == '\r') || all[i] == '\x0C') {
            StreamLines.push_back(all.substr(from, i + 1 - from));
            from = i + 1;
        }
    }
}

std::int64_t StreamBytes() {
    std::int64_t n = 0;
    for (const auto &l : StreamLines)
        n += static_cast<std::int64_t>(l.size());
    return n;
}

void BM_PrintWholeText(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        PrinterOpenAtStartUp(OutPath);
        if (!PrintRun(1, 900)) {
            state.SkipWithError("the print did not complete");
            break;
        }
        PrinterClose();
    }
    state.SetBytesProcessed(state.iterations() * StreamBytes());
    state.counters["writes"] = static_cast<double>(StreamLines.size());
}
BENCHMARK(BM_PrintWholeText)->Unit(benchmark::kMillisecond);

void BM_WriteSameBytes(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        int fd = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // One system call for each piece, as many as the other benchmark's writes counter shows; a
        // short write would falsify the floor, so it aborts.
        for (const auto &l : StreamLines)
            if (write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) std::abort();
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * StreamBytes());
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
