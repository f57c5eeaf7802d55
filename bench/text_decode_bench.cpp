// UTF-8 into CP866 block by block, two ways: the table-driven decoder the
// loader uses, and glibc's iconv to UTF-32 with the same look-up after it.
// Both read the 900-page benchmark text's words in 8192-byte blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "document/utf8_to_cp866.h"

namespace {

// Times two ways of decoding one generated UTF-8 text of Russian and English words. Text builds it
// on the first call, and both benchmarks fetch it before their timed loop, so building it is not
// measured. Each pass reuses one output buffer for its blocks and keeps only the sum of the
// lengths, which goes to DoNotOptimize so that the result counts as used.
const std::string &Text() {
    static const std::string text = [] {
        static const char *words[] = {"Глава",    "текст", "книжка",  "page",
                                      "страница", "и",     "booklet", "печать"};
        std::string t;
        unsigned seed = 12345;
        for (int i = 0; i < 47700; ++i) {
            seed = seed * 1103515245u + 12345u;
            // 2 to 13 words a line; a tab opens every seventh line and follows every fifth word (w
            // = 4, 9), the others get a blank.
            const int n = 2 + static_cast<int>((seed >> 16) % 12);
            if (i % 7 == 0) t += '\t';
            for (int w = 0; w < n; ++w) {
                t += words[(seed >> (w % 16)) % 8];
                t += (w % 5 == 4) ? '\t' : ' ';
            }
            t += '\n';
        }
        return t;
    }();
    return text;
}

constexpr std::size_t Block = 8192;

void BM_TableDecoder(benchmark::State &state) {
    const std::string &text = Text();
    std::vector<std::uint8_t> out(Block + 8);
    for (auto _ : state) {
        // One state serves all blocks of a pass: they are cut at fixed offsets, so a two-byte
        // letter can begin in one and end in the next.
        Utf8ToCp866Stream s;
        Utf8ToCp866Init(s);
        std::size_t total = 0;
        for (std::size_t at = 0; at < text.size(); at += Block) {
            const std::size_t n = std::min(Block, text.size() - at);
            total += Utf8ToCp866Chunk(s, reinterpret_cast<const std::uint8_t *>(text.data()) + at,
                                      n, out.data());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_TableDecoder)->Unit(benchmark::kMillisecond);

void BM_IconvDecoder(benchmark::State &state) {
    const std::string &text = Text();
    std::vector<char32_t> wide(Block + 8);
    std::vector<char> out(MaxStandInBytes * Block + 8);
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    for (auto _ : state) {
        // Null buffers put the converter back into its initial state for the new pass.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t total = 0;
        char *in = const_cast<char *>(text.data());
        std::size_t left = text.size();
        while (left > 0) {
            std::size_t take = std::min(Block, left), before = take;
            char *o = reinterpret_cast<char *>(wide.data());
            std::size_t room = wide.size() * sizeof(char32_t);
            iconv(cd, &in, &take, &o, &room); // stops at a sequence the block cut
            // iconv moves in itself and lowers take by what it read. When a full block ends with a
            // letter's first byte, take is left at 1, left falls by 8191 and the next block starts
            // at that letter.
            left -= before - take;
            const std::size_t chars =
                static_cast<std::size_t>(o - reinterpret_cast<char *>(wide.data())) / 4;
            char *p = out.data();
            for (std::size_t k = 0; k < chars; ++k) {
                const int n = TextCharToCp866(wide[k], p);
                // A negative result means no CP866 form: one '?' is written and counted instead.
                p += n >= 0 ? n : (*p = '?', 1);
            }
            total += static_cast<std::size_t>(p - out.data());
            if (before == take) break; // nothing could be taken
        }
        benchmark::DoNotOptimize(total);
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_IconvDecoder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
