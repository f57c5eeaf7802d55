/*
 * Finds lines with right-to-left characters and has FriBidi work out their levels and visual
 * order. NeedsBidi is a cheap scan that needs no library. BidiLayout and FribidiOpened both load
 * FriBidi through FbLoaded, and a failed load leaves its reason in FbFile.
 */
#include "output/pdf/bidi.h"

#include <fribidi.h>

#include <numeric>

#include "base/dynamic_library.h"

namespace {

#define PFBK_FRIBIDI_FUNCTIONS(X) X(fribidi_log2vis)

struct FribidiLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_FRIBIDI_FUNCTIONS)
};

FribidiLibrary Fb;
DynamicLibrary FbFile{"libfribidi.so.0", "FriBidi", 0, {}};
#define PFBK_FRIBIDI_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Fb, name)
const DynamicSymbol FbSymbols[] = {PFBK_FRIBIDI_FUNCTIONS(PFBK_FRIBIDI_SYMBOL)};
#undef PFBK_FRIBIDI_SYMBOL

bool FbLoaded() {
    return DynamicLibraryLoad(FbFile, FbSymbols);
}

// Whole ranges count, and so do the right-to-left mark, embedding, override and isolate, which
// turn text without being letters.
bool RunsRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B || c == 0x202E ||
           c == 0x2067;
}

} // namespace

bool NeedsBidi(const char32_t *text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (RunsRightToLeft(text[i])) return true;
    return false;
}

bool BidiLayout(const char32_t *text, std::size_t n, std::vector<std::uint8_t> &levels,
                std::vector<int> &visual) {
    // The logical order is filled in first, so a failed load leaves a usable result.
    levels.assign(n, 0);
    visual.resize(n);
    std::iota(visual.begin(), visual.end(), 0);
    if (n == 0 || !FbLoaded()) return n == 0;
    // Kept between calls to spare allocations, so two threads must not be in here together.
    static std::vector<FriBidiLevel> level;
    level.resize(n);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!Fb.fribidi_log2vis(reinterpret_cast<const FriBidiChar *>(text),
                            static_cast<FriBidiStrIndex>(n), &direction, nullptr, nullptr,
                            visual.data(), level.data())) {
        // The failed call may have written part of the order.
        std::iota(visual.begin(), visual.end(), 0);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        levels[i] = static_cast<std::uint8_t>(level[i] < 0 ? 0 : level[i]);
    return true;
}

bool FribidiOpened(std::string &reason) {
    if (FbLoaded()) return true;
    reason = FbFile.reason;
    return false;
}
