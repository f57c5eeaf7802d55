// The cost of the DOS view of a large directory: listing it with short
// names and attributes (what the file list does on every directory it
// enters), and the DOS name of one file in it and back (what a load does).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "ui/dos/dos_directory.h"
#include "ui/dos/dos_names.h"

namespace {

// A directory of count files with long names that share their first six
// characters, so that every one of them needs an alias.
struct BigDirectory {
    std::string path;
    explicit BigDirectory(int count) {
        char pattern[] = "/tmp/pfbk-bench-XXXXXX";
        path = mkdtemp(pattern);
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/chapter_of_the_book_%05d.txt", i);
            int fd = open((path + name).c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) close(fd);
        }
    }
    ~BigDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_ListDirectory(benchmark::State &state) {
    BigDirectory dir(static_cast<int>(state.range(0)));
    std::vector<DosDirEntry> entries;
    for (auto _ : state) {
        ListDosDirectory(dir.path, true, entries);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListDirectory)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NameRoundTrip(benchmark::State &state) {
    BigDirectory dir(static_cast<int>(state.range(0)));
    const std::string file = dir.path + "/chapter_of_the_book_00042.txt";
    for (auto _ : state) {
        const std::string dos = ShortPathName(file);
        benchmark::DoNotOptimize(HostPathOf(dos));
    }
}
BENCHMARK(BM_NameRoundTrip)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
