#include "document/text_encoding.h"

#include <cctype>
#include <cstring>
#include <uchardet/uchardet.h>

#include "ui/dynamic_library.h"
#include "ui/utf8.h"

TextEncoding RequestedEncoding = TextEncoding::Auto;

namespace {

std::string Lower(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool HasPrefix(const std::uint8_t *p, std::size_t n, const char *bom, std::size_t len) {
    return n >= len && std::memcmp(p, bom, len) == 0;
}

// Box drawing and shades are drawn in runs (═══, ───, ░░░); Cyrillic text
// never repeats one letter four times. Such a run marks a CP866 text, whose
// pseudographics another code page would read as letters.
bool HasPseudographicRun(const std::uint8_t *p, std::size_t n) {
    int run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool box = p[i] >= 0xB0 && p[i] <= 0xDF;
        run = box && i > 0 && p[i] == p[i - 1] ? run + 1 : (box ? 1 : 0);
        if (run >= 4) return true;
    }
    return false;
}

// Of the bytes above 0x7F, how many are small Cyrillic letters (the bulk of
// any Russian text) when read in the code page.
long SmallLetters(const std::uint8_t *p, std::size_t n, TextEncoding e) {
    long count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = p[i];
        switch (e) {
        case TextEncoding::Cp866:
            count += (b >= 0xA0 && b <= 0xAF) || (b >= 0xE0 && b <= 0xEF) || b == 0xF1;
            break;
        case TextEncoding::Cp1251:
            count += b >= 0xE0 || b == 0xB8;
            break;
        default: // KOI8-R
            count += (b >= 0xC0 && b <= 0xDF) || b == 0xA3;
            break;
        }
    }
    return count;
}

// uchardet is opened only when a text's code page must be guessed: most
// texts are told by their bytes, and a print of a CP866 text never loads it.
#define PFBK_UCHARDET_FUNCTIONS(X)                                                                 \
    X(uchardet_new)                                                                                \
    X(uchardet_handle_data)                                                                        \
    X(uchardet_data_end)                                                                           \
    X(uchardet_get_charset)                                                                        \
    X(uchardet_delete)

struct UchardetLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_UCHARDET_FUNCTIONS)
};

UchardetLibrary Ud;
DynamicLibrary UdFile{"libuchardet.so.0", "uchardet", 0, {}};
#define PFBK_UCHARDET_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Ud, name)
const DynamicSymbol UdSymbols[] = {PFBK_UCHARDET_FUNCTIONS(PFBK_UCHARDET_SYMBOL)};
#undef PFBK_UCHARDET_SYMBOL

// uchardet's guess among the single-byte Cyrillic code pages; CP866 when it
// guesses anything else. Without the library, the code page whose small
// letters are the more is the guess.
TextEncoding GuessCodePage(const std::uint8_t *p, std::size_t n) {
    if (!DynamicLibraryLoad(UdFile, UdSymbols))
        return SmallLetters(p, n, TextEncoding::Cp1251) >= SmallLetters(p, n, TextEncoding::Koi8r)
                   ? TextEncoding::Cp1251
                   : TextEncoding::Koi8r;
    uchardet_t ud = Ud.uchardet_new();
    if (!ud) return TextEncoding::Cp866;
    TextEncoding e = TextEncoding::Cp866;
    if (Ud.uchardet_handle_data(ud, reinterpret_cast<const char *>(p), n) == 0) {
        Ud.uchardet_data_end(ud);
        const std::string name = Lower(Ud.uchardet_get_charset(ud));
        // Mac Cyrillic has its letters where CP1251 has them; the
        // detector takes a CP1251 text rich in typographic signs for it.
        if (name == "windows-1251" || name == "mac-cyrillic")
            e = TextEncoding::Cp1251;
        else if (name == "koi8-r")
            e = TextEncoding::Koi8r;
    }
    Ud.uchardet_delete(ud);
    return e;
}

} // namespace

bool ParseEncodingName(const std::string &name, TextEncoding &out) {
    static const struct {
        const char *name;
        TextEncoding e;
    } names[] = {{"auto", TextEncoding::Auto},           {"cp866", TextEncoding::Cp866},
                 {"ibm866", TextEncoding::Cp866},        {"utf-8", TextEncoding::Utf8},
                 {"utf8", TextEncoding::Utf8},           {"utf-16", TextEncoding::Utf16Le},
                 {"utf16", TextEncoding::Utf16Le},       {"cp1251", TextEncoding::Cp1251},
                 {"windows-1251", TextEncoding::Cp1251}, {"koi8-r", TextEncoding::Koi8r},
                 {"koi8r", TextEncoding::Koi8r}};
    const std::string l = Lower(name);
    for (const auto &n : names)
        if (l == n.name) {
            out = n.e;
            return true;
        }
    return false;
}

const char *EncodingLabel(TextEncoding e) {
    switch (e) {
    case TextEncoding::Auto:
        return "auto";
    case TextEncoding::Cp866:
        return "CP866";
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16Le:
        return "UTF-16LE";
    case TextEncoding::Utf16Be:
        return "UTF-16BE";
    case TextEncoding::Cp1251:
        return "CP1251";
    case TextEncoding::Koi8r:
        return "KOI8-R";
    }
    return "?";
}

TextStart DetectTextStart(TextEncoding requested, const std::uint8_t *p, std::size_t n,
                          bool complete, bool atStart) {
    const bool utf8Bom = atStart && HasPrefix(p, n, "\xEF\xBB\xBF", 3);
    const bool le = atStart && HasPrefix(p, n, "\xFF\xFE", 2);
    const bool be = atStart && HasPrefix(p, n, "\xFE\xFF", 2);
    switch (requested) {
    case TextEncoding::Auto:
        break;
    case TextEncoding::Utf8:
        return {requested, utf8Bom ? 3u : 0u};
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: // "utf-16": the mark tells the order, little-endian without one
        if (be) return {TextEncoding::Utf16Be, 2};
        return {TextEncoding::Utf16Le, le ? 2u : 0u};
    default:
        return {requested, 0};
    }
    if (utf8Bom) return {TextEncoding::Utf8, 3};
    if (le) return {TextEncoding::Utf16Le, 2};
    if (be) return {TextEncoding::Utf16Be, 2};
    bool multi;
    if (Utf8WellFormed(p, n, complete, multi) && multi) return {TextEncoding::Utf8, 0};
    if (HasPseudographicRun(p, n)) return {TextEncoding::Cp866, 0};
    bool high = false;
    for (std::size_t i = 0; i < n && !high; ++i)
        high = p[i] >= 0x80;
    if (!high) return {TextEncoding::Cp866, 0}; // ASCII is taken as it is
    // A code page must read as clearly more Russian than CP866 does; when
    // neither does, the detector (a millisecond a block) is not asked.
    const long cp866 = SmallLetters(p, n, TextEncoding::Cp866) * 5 / 4;
    auto moreRussian = [&](TextEncoding e) { return SmallLetters(p, n, e) > cp866; };
    if (!moreRussian(TextEncoding::Cp1251) && !moreRussian(TextEncoding::Koi8r))
        return {TextEncoding::Cp866, 0};
    const TextEncoding guess = GuessCodePage(p, n);
    if (guess != TextEncoding::Cp866 && moreRussian(guess)) return {guess, 0};
    return {TextEncoding::Cp866, 0};
}
