// Loading a 900-page CP866 text (47,700 lines with tabs and Cyrillic)
// through the headless back-end, next to the floor for the same work: reading
// the file in 8192-byte blocks and writing the store's bytes, one record a page;
// and the same text in UTF-8 with LF ends, converted as it is read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/cp866.h"
#include "ui/headless.h"

namespace {

constexpr int TextLines = 47700; // 900 pages of 53 lines
std::string TextPath, Utf8Path;

// Lines of varying length with tabs, Cyrillic and Latin words, CR LF ends;
// in UTF-8 the same words with LF ends.
std::string MakeText(bool utf8) {
    static const std::string words[] = {"Глава",    "текст", "книжка",  "page",
                                        "страница", "и",     "booklet", "печать"};
    std::string text;
    unsigned seed = 12345;
    for (int i = 0; i < TextLines; ++i) {
        seed = seed * 1103515245u + 12345u;
        int n = 2 + static_cast<int>((seed >> 16) % 12);
        if (i % 7 == 0) text += '\t';
        for (int w = 0; w < n; ++w) {
            const std::string &word = words[(seed >> (w % 16)) % 8];
            text += utf8 ? word : Utf8ToCp866(word);
            text += (w % 5 == 4) ? '\t' : ' ';
        }
        text += utf8 ? "\n" : "\r\n";
    }
    return text;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    char tmpl[] = "/tmp/pfbk-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    std::filesystem::current_path(tmpl);
    TextPath = std::string(tmpl) + "/BOOK.TXT";
    Utf8Path = std::string(tmpl) + "/BOOK8.TXT";
    std::ofstream(TextPath, std::ios::binary) << MakeText(false);
    std::ofstream(Utf8Path, std::ios::binary) << MakeText(true);
    UseHeadlessBackend();
    if (!BuildWindowSet()) std::abort();
    SetDefaultSettings();
    CreatePageStore();
}

long PeakRssKb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

void LoadBench(benchmark::State &state, const std::string &path) {
    Setup();
    for (auto _ : state) {
        LoadText(path);
        if (Document.NoTextLoaded || Document.PageCount != 900) {
            state.SkipWithError("the text did not load as 900 pages");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<long>(std::filesystem::file_size(path)));
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

void BM_LoadText(benchmark::State &state) {
    LoadBench(state, TextPath);
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);

void BM_LoadTextUtf8(benchmark::State &state) {
    LoadBench(state, Utf8Path);
}
BENCHMARK(BM_LoadTextUtf8)->Unit(benchmark::kMillisecond);

void BM_ReadAndWriteBaseline(benchmark::State &state) {
    Setup();
    std::vector<char> block(8192);
    std::vector<char> record(sizeof(PageRecord), 'x');
    int out = open("BASELINE.$$$", O_RDWR | O_CREAT | O_TRUNC, 0600);
    for (auto _ : state) {
        int in = open(TextPath.c_str(), O_RDONLY);
        long total = 0;
        for (ssize_t n; (n = read(in, block.data(), block.size())) > 0;)
            total += n;
        close(in);
        for (int page = 0; page < 900; ++page)
            if (pwrite(out, record.data(), record.size(),
                       static_cast<off_t>(page) * record.size()) < 0)
                state.SkipWithError("write failed");
        benchmark::DoNotOptimize(total);
    }
    close(out);
    unlink("BASELINE.$$$");
    state.SetBytesProcessed(state.iterations() *
                            static_cast<long>(std::filesystem::file_size(TextPath)));
}
BENCHMARK(BM_ReadAndWriteBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (PageStoreCreated()) DisposePageStore();
    std::filesystem::path dir = std::filesystem::path(TextPath).parent_path();
    std::filesystem::current_path("/");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
