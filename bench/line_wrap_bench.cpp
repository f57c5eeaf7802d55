// The 900-page benchmark text's words made into body lines of both forms
// (document/line_wrap.h), read in 8192-byte blocks: from UTF-8, which the
// line wrap decodes and gives a CP866 stand-in, next to the same words in
// CP866, whose bytes are the text; and the Chinese text of the same size,
// whose every character is wide and has no place in CP866; and 300 pages of
// Chinese prose as the speed table's, lines of ideographs without a blank.
#include <benchmark/benchmark.h>

#include <string>

#include "base/cp866.h"
#include "base/utf8.h"
#include "document/line_wrap.h"

namespace {

std::string MakeText(const char *const *words, int count) {
    std::string t;
    unsigned seed = 12345;
    for (int i = 0; i < 47700; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int n = 2 + static_cast<int>((seed >> 16) % 12);
        if (i % 7 == 0) t += '\t';
        for (int w = 0; w < n; ++w) {
            t += words[(seed >> (w % 16)) % static_cast<unsigned>(count)];
            t += (w % 5 == 4) ? '\t' : ' ';
        }
        t += '\n';
    }
    return t;
}

const char *const Russian[] = {"Глава",    "текст", "книжка",  "page",
                               "страница", "и",     "booklet", "печать"};
const char *const Chinese[] = {"第一章", "文本", "小册子", "页", "页面", "和", "书", "打印"};

bool Count(void *ctx, const BodyLine &line) {
    *static_cast<std::size_t *>(ctx) += line.len + line.utf8Len;
    return true;
}

void Wrap(benchmark::State &state, const std::string &text, TextForm form) {
    constexpr std::size_t Block = 8192;
    for (auto _ : state) {
        std::size_t total = 0;
        static LineWrap w;
        LineWrapInit(w, LongLineRule::Wrap, Count, &total);
        const auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
        std::size_t at = 0;
        while (at < text.size()) {
            // A part ends at the line's end or at the block's.
            const std::size_t blockEnd = std::min(text.size(), (at / Block + 1) * Block);
            const std::size_t lf = text.find('\n', at);
            const std::size_t end = lf < blockEnd ? lf : blockEnd;
            LineWrapFeed(w, p + at, end - at, form);
            if (end == lf) {
                LineWrapEnd(w);
                at = end + 1;
            } else {
                at = end;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}

void BM_WrapCp866(benchmark::State &state) {
    static const std::string text = Utf8ToCp866(MakeText(Russian, 8));
    Wrap(state, text, TextForm::Cp866);
}
BENCHMARK(BM_WrapCp866)->Unit(benchmark::kMillisecond);

void BM_WrapUtf8Russian(benchmark::State &state) {
    static const std::string text = MakeText(Russian, 8);
    Wrap(state, text, TextForm::Utf8);
}
BENCHMARK(BM_WrapUtf8Russian)->Unit(benchmark::kMillisecond);

void BM_WrapUtf8Chinese(benchmark::State &state) {
    static const std::string text = MakeText(Chinese, 8);
    Wrap(state, text, TextForm::Utf8);
}
BENCHMARK(BM_WrapUtf8Chinese)->Unit(benchmark::kMillisecond);

// Lines of 20 to 50 ideographs of the 3,000 most used, a full stop now and
// then: none of them is wrapped.
void BM_WrapUtf8Ideographs(benchmark::State &state) {
    static const std::string text = [] {
        std::string t;
        unsigned seed = 7;
        const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int line = 0; line < 300 * 53; ++line) {
            const int n = 20 + static_cast<int>(next() % 31);
            for (int i = 0; i < n; ++i)
                AppendUtf8(t, i % 12 == 11 ? U'\u3002'
                                           : static_cast<char32_t>(0x4E00 + next() % 3000));
            t += '\n';
        }
        return t;
    }();
    Wrap(state, text, TextForm::Utf8);
}
BENCHMARK(BM_WrapUtf8Ideographs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
