// How fast terminal input turns into key codes: typed text with Cyrillic,
// and a burst of escape sequences (a held arrow key, a paste).
#include <benchmark/benchmark.h>

#include <string>

#include "base/cp866.h"
#include "ui/key_decoder.h"

namespace {

void Decode(benchmark::State &state, const std::string &bytes) {
    KeyDecoder d{};
    KeyDecoderInit(d, {{"\x1b[1~", 0x4700}, {"\x1bOP", 0x3B00}});
    std::size_t keys = 0;
    for (auto _ : state) {
        KeyDecoderFeed(d, bytes);
        DecodedKey k;
        while (KeyDecoderNext(d, k))
            ++keys;
    }
    benchmark::DoNotOptimize(keys);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_TypedText(benchmark::State &state) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "Печать brochure, стр. 12\r";
    Decode(state, text);
}
BENCHMARK(BM_TypedText);

void BM_Sequences(benchmark::State &state) {
    std::string seq;
    for (int i = 0; i < 100; ++i)
        seq += "\x1b[B\x1b[1;5H\x1bOP\x1b[21~\x1b[Z";
    Decode(state, seq);
}
BENCHMARK(BM_Sequences);

void BM_ScreenRowToUtf8(benchmark::State &state) {
    std::string row(80, '\xB0');
    for (auto _ : state)
        benchmark::DoNotOptimize(Cp866ToUtf8(row));
}
BENCHMARK(BM_ScreenRowToUtf8);

} // namespace

BENCHMARK_MAIN();
