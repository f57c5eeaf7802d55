// Loading a 900-page CP866 text (47,700 lines with tabs and Cyrillic)
// through the headless back-end, next to the floor for the same work: reading
// the file in 8192-byte blocks and writing the store's bytes, one record a page;
// and the same text in UTF-8 with LF ends, converted as it is read. Then a
// text of one 3.8 MB line, wrapped, next to the same words in lines of at
// most 100 characters (the same pages), with the peak memory of each load
// measured in a process of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/headless.h"

namespace {

constexpr int TextLines = 47700; // 900 pages of 53 lines
std::string TextPath, Utf8Path, OneLinePath, ShortLinesPath;

// Lines of varying length with tabs, Cyrillic and Latin words, CR LF ends,
// each within the 100 characters of a body line; in UTF-8 the same words
// with LF ends.
std::string MakeText(bool utf8) {
    static const std::string words[] = {"Глава",    "текст", "книжка",  "page",
                                        "страница", "и",     "booklet", "печать"};
    std::string text;
    unsigned seed = 12345;
    for (int i = 0; i < TextLines; ++i) {
        seed = seed * 1103515245u + 12345u;
        int n = 2 + static_cast<int>((seed >> 16) % 12);
        std::size_t column = 0; // of the line with its tabs expanded, in characters
        if (i % 7 == 0) {
            text += '\t';
            column = 8;
        }
        for (int w = 0; w < n; ++w) {
            const std::string &word = words[(seed >> (w % 16)) % 8];
            const std::string cp866 = Utf8ToCp866(word);
            const bool tab = w % 5 == 4;
            const std::size_t after = column + cp866.size();
            const std::size_t next = tab ? (after / 8 + 1) * 8 : after + 1;
            if (next > 100) break; // every line fits in a body line
            text += utf8 ? word : cp866;
            text += tab ? '\t' : ' ';
            column = next;
        }
        text += utf8 ? "\n" : "\r\n";
    }
    return text;
}

// About 3.8 MB of words: as one line, and broken at blanks into lines of at
// most 100 characters, as the wrap rule breaks the one line.
void MakeWordTexts(std::string &oneLine, std::string &shortLines) {
    static const std::string words[] = {"Глава",    "текст", "книжка",  "page",
                                        "страница", "и",     "booklet", "печать"};
    unsigned seed = 54321;
    std::string line;
    while (oneLine.size() < 3800000) {
        seed = seed * 1103515245u + 12345u;
        const std::string word = Utf8ToCp866(words[(seed >> 16) % 8]);
        if (!oneLine.empty()) oneLine += ' ';
        oneLine += word;
        if (!line.empty() && line.size() + 1 + word.size() > 100) {
            shortLines += line + "\r\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    shortLines += line + "\r\n";
    oneLine += "\r\n";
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
    OneLinePath = std::string(tmpl) + "/ONELINE.TXT";
    ShortLinesPath = std::string(tmpl) + "/SHORT.TXT";
    std::string oneLine, shortLines;
    MakeWordTexts(oneLine, shortLines);
    std::ofstream(OneLinePath, std::ios::binary) << oneLine;
    std::ofstream(ShortLinesPath, std::ios::binary) << shortLines;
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

// The peak resident memory of one load of path in a child process of its own
// (ru_maxrss of a process only grows, so each load gets a fresh one).
long ChildPeakRssKb(const std::string &path) {
    const pid_t pid = fork();
    if (pid == 0) {
        LoadText(path);
        _exit(Document.NoTextLoaded ? 1 : 0);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || status != 0) return -1;
    return ru.ru_maxrss;
}

void WordsBench(benchmark::State &state, const std::string &path) {
    Setup();
    std::uint16_t pages = 0;
    for (auto _ : state) {
        LoadText(path);
        pages = Document.PageCount;
        if (Document.NoTextLoaded || Document.CutAtPageLimit) {
            state.SkipWithError("the text did not load whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<long>(std::filesystem::file_size(path)));
    state.counters["pages"] = pages;
    state.counters["child_peak_rss_kb"] = static_cast<double>(ChildPeakRssKb(path));
}

void BM_LoadOneLongLine(benchmark::State &state) {
    WordsBench(state, OneLinePath);
}
BENCHMARK(BM_LoadOneLongLine)->Unit(benchmark::kMillisecond);

void BM_LoadSameWordsInShortLines(benchmark::State &state) {
    WordsBench(state, ShortLinesPath);
}
BENCHMARK(BM_LoadSameWordsInShortLines)->Unit(benchmark::kMillisecond);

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
