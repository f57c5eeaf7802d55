#include "document/text_encoding.h"

#include <cstring>
#include <uchardet/uchardet.h>

#include "base/dynamic_library.h"
#include "base/strings.h"
#include "base/utf8.h"

// The Russian letters by how often they come in prose (per mille, rounded):
// о е а и н т с р в л к м д п у я ы ь г з б ч й х ж ш ю ц щ э ф ъ, ё among
// them; the letters of the neighbouring languages (і ї є ґ ў) are rare.
// Index: а б в г д е ё ж з и й к л м н о п р с т у ф х ц ч ш щ ъ ы ь э ю я,
// then 33 for the rare ones. The logarithms are written out (as the C
// library's log gives them): reading a text loads no mathematics library.
const RussianLetterShare RussianLetterShares[RussianLetterCount] = {
    {80, -2.5257286443082556},  {16, -4.135166556742356},  {45, -3.101092789211817},
    {17, -4.074541934925921},   {30, -3.506557897319982},  {85, -2.4651040224918206},
    {4, -5.521460917862246},    {9, -4.710530701645918},   {17, -4.074541934925921},
    {74, -2.6036901857779675},  {12, -4.422848629194137},  {35, -3.3524072174927233},
    {44, -3.123565645063876},   {32, -3.4420193761824103}, {67, -2.703062659591171},
    {110, -2.2072749131897207}, {28, -3.575550768806933},  {47, -3.0576076772720784},
    {55, -2.900422093749666},   {63, -2.7646205525906042}, {26, -3.649658740960655},
    {3, -5.809142990314028},    {10, -4.605170185988091},  {5, -5.298317366548036},
    {14, -4.268697949366879},   {7, -4.961845129926823},   {4, -5.521460917862246},
    {1, -6.907755278982137},    {19, -3.9633162998156966}, {17, -4.074541934925921},
    {3, -5.809142990314028},    {6, -5.115995809754082},   {20, -3.912023005428146},
    {1, -6.907755278982137}};

namespace {

bool HasPrefix(const std::uint8_t *p, std::size_t n, const char *bom, std::size_t len) {
    return n >= len && std::memcmp(p, bom, len) == 0;
}

constexpr int LetterCount = RussianLetterCount;

// A Cyrillic letter: its index above and whether it is a capital; index -1
// for any other character.
struct Letter {
    std::int8_t index;
    bool capital;
};

constexpr std::int8_t Rare = 33;

// What a letter is worth before its frequency: a byte that reads as a common
// Russian letter counts for the code page, a rare one against it, so that a
// code page that reads bytes as letters wins over one that reads them as
// signs or frames (log 1/55: about the mean of the letters' log frequency).
constexpr double LetterWorth = 4.0;

// The letters of each code page's upper half (bytes 0x80 to 0xFF).
constexpr Letter Cp866Letter(std::uint8_t b) {
    if (b >= 0x80 && b <= 0x9F) return {static_cast<std::int8_t>(b - 0x80 + (b >= 0x86)), true};
    if (b >= 0xA0 && b <= 0xAF) return {static_cast<std::int8_t>(b - 0xA0 + (b >= 0xA6)), false};
    if (b >= 0xE0 && b <= 0xEF) return {static_cast<std::int8_t>(b - 0xE0 + 17), false};
    if (b == 0xF0 || b == 0xF1) return {6, b == 0xF0};
    if (b >= 0xF2 && b <= 0xF7) return {Rare, (b & 1) == 0}; // Є є Ї ї Ў ў
    return {-1, false};
}

constexpr Letter Cp1251Letter(std::uint8_t b) {
    if (b >= 0xC0) {
        const int k = (b - 0xC0) % 32;
        return {static_cast<std::int8_t>(k + (k >= 6)), b < 0xE0};
    }
    switch (b) {
    case 0xA8:
        return {6, true};
    case 0xB8:
        return {6, false};
    case 0xA1: // Ў ў Ґ Є Ї І і ґ є ї
    case 0xA5:
    case 0xAA:
    case 0xAF:
    case 0xB2:
        return {Rare, true};
    case 0xA2:
    case 0xB3:
    case 0xB4:
    case 0xBA:
    case 0xBF:
        return {Rare, false};
    default:
        return {-1, false};
    }
}

// KOI8-R orders its letters by their Latin sound: ю а б ц д е ф г х и й к
// л м н о п я р с т у ж в ь ы з ш э щ ч ъ, small ones first.
constexpr std::int8_t Koi8rOrder[32] = {31, 0,  1,  23, 4,  5,  21, 3,  22, 9,  10,
                                        11, 12, 13, 14, 15, 16, 32, 17, 18, 19, 20,
                                        7,  2,  29, 28, 8,  25, 30, 26, 24, 27};

constexpr Letter Koi8rLetter(std::uint8_t b) {
    if (b >= 0xC0) return {Koi8rOrder[(b - 0xC0) % 32], b >= 0xE0};
    if (b == 0xA3 || b == 0xB3) return {6, b == 0xB3};
    return {-1, false};
}

constexpr Letter LetterIn(TextEncoding e, std::uint8_t b) {
    switch (e) {
    case TextEncoding::Cp1251:
        return Cp1251Letter(b);
    case TextEncoding::Koi8r:
        return Koi8rLetter(b);
    default:
        return Cp866Letter(b);
    }
}

// A code page's box drawing and shades (CP866's 0xB0 to 0xDF, KOI8-R's
// 0x80 to 0xBF but ё and Ё) stand between words as blanks do: a frame is no
// word, and says nothing for or against the code page, whose letters alone
// decide.
constexpr bool BoxDrawing(TextEncoding e, std::uint8_t b) {
    if (e == TextEncoding::Cp866) return b >= 0xB0 && b <= 0xDF;
    return e == TextEncoding::Koi8r && b >= 0x80 && b <= 0xBF && b != 0xA3 && b != 0xB3;
}

constexpr std::uint8_t NoBreakSpace(TextEncoding e) {
    return e == TextEncoding::Cp1251 ? 0xA0 : e == TextEncoding::Koi8r ? 0x9A : 0xFF;
}

constexpr bool AsciiLetter(std::uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

bool Vowel(std::int8_t index) {
    // а е ё и о у ы э ю я
    static constexpr bool vowel[LetterCount] = {1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0,
                                                0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0};
    return index >= 0 && vowel[index];
}

// How much the bytes read like Russian in the code page, word by word (a
// word: what stands between ASCII blanks, digits and signs). Each letter
// counts by how common it is; against the reading count a sign inside a word
// (one at its edge is a quote or a dot), a capital after a small letter, one
// letter three times in a row, a word of three Cyrillic letters or more
// without a vowel, and a word with no letter at all (box drawing, which
// another code page reads as words). Only
// bytes above 0x7F differ between the code pages, so the sums compare.
// Per code page (CP866, CP1251, KOI8-R) and byte: its letter, and whether
// it stands between words (ASCII but letters, the no-break space, box
// drawing); worked out as the program is compiled.
struct CodePageTables {
    Letter letter[3][256];
    bool apart[3][256];
};

constexpr CodePageTables MakeCodePageTables() {
    CodePageTables t{};
    const TextEncoding all[] = {TextEncoding::Cp866, TextEncoding::Cp1251, TextEncoding::Koi8r};
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 256; ++b) {
            const auto c = static_cast<std::uint8_t>(b);
            t.letter[k][b] = LetterIn(all[k], c);
            t.apart[k][b] =
                (c < 0x80 && !AsciiLetter(c)) || c == NoBreakSpace(all[k]) || BoxDrawing(all[k], c);
        }
    return t;
}

constexpr CodePageTables CodePages = MakeCodePageTables();

double RussianScore(const std::uint8_t *p, std::size_t n, TextEncoding e) {
    const int page = e == TextEncoding::Cp1251 ? 1 : e == TextEncoding::Koi8r ? 2 : 0;
    const Letter *letterOf = CodePages.letter[page];
    const bool *isApart = CodePages.apart[page];
    auto between = [&](std::size_t i) { return isApart[p[i]]; };
    // What is against the reading, in whole points, and each letter's
    // count: its worth is added once at the end.
    long against = 0;
    long count[LetterCount] = {};
    for (std::size_t from = 0; from < n;) {
        if (between(from)) {
            ++from;
            continue;
        }
        std::size_t to = from;
        bool letters = false, vowel = false, capitals = true;
        int cyrillic = 0;
        for (; to < n && !between(to); ++to) {
            if (p[to] < 0x80) {
                letters = true;
                continue;
            }
            const Letter l = letterOf[p[to]];
            letters |= l.index >= 0;
            cyrillic += l.index >= 0;
            vowel |= Vowel(l.index);
            capitals &= l.index < 0 || l.capital;
        }
        // A short word of capitals is an abbreviation (СССР) or a
        // placeholder (ГГГГ-ММ-ДД): it may lack a vowel and repeat a letter
        // three times; a frame another code page reads as letters runs longer.
        const bool abbreviation = capitals && cyrillic <= 5;
        for (std::size_t i = from; i < to; ++i) {
            if (p[i] < 0x80) continue;
            const Letter l = letterOf[p[i]];
            if (l.index < 0) {
                against += !letters ? 4 : (i == from || i + 1 == to) ? 2 : 8;
                continue;
            }
            ++count[l.index];
            if (i >= from + 2 && p[i] == p[i - 1] && p[i] == p[i - 2] &&
                !(abbreviation && (i < from + 3 || p[i] != p[i - 3])))
                against += 4;
            if (l.capital && i > from && p[i - 1] >= 0x80) {
                const Letter before = letterOf[p[i - 1]];
                if (before.index >= 0 && !before.capital) against += 4;
            }
        }
        if (cyrillic >= 3 && !vowel && !abbreviation) against += 2 * cyrillic;
        from = to;
    }
    double score = -static_cast<double>(against);
    for (int k = 0; k < LetterCount; ++k)
        score += static_cast<double>(count[k]) * (LetterWorth + RussianLetterShares[k].log);
    return score;
}

// UTF-16 without a mark, told by where its NULs fall: the text's ASCII (the
// blanks, line ends and signs between the words at least) has a NUL as the
// high byte of every unit, and its Cyrillic letters 04 (U+0400 to U+04FF),
// while a low byte is hardly ever either; a text of a single-byte code page
// has neither byte. bigEndian tells which half they are in.
bool Utf16ByItsNuls(const std::uint8_t *p, std::size_t n, bool whole, bool &bigEndian) {
    // Its units are two bytes each: a whole text has an even length.
    const std::size_t units = n / 2;
    if (units < 2 || (whole && n % 2 != 0)) return false;
    std::size_t nulFirst = 0, nulSecond = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        nulFirst += p[i] == 0 || p[i] == 4;
        nulSecond += p[i + 1] == 0 || p[i + 1] == 4;
    }
    const auto clear = [&](std::size_t high, std::size_t low) {
        return high >= 2 && high * 8 >= units && low * 16 <= high;
    };
    if (clear(nulSecond, nulFirst)) {
        bigEndian = false;
        return true;
    }
    if (clear(nulFirst, nulSecond)) {
        bigEndian = true;
        return true;
    }
    return false;
}

// UTF-8 with its characters of two bytes or more, and no more than a few
// bytes that fit no character (a stray Latin-1 letter, an overlong form):
// each of those becomes one '?' and is counted. Another code page's text
// gives a bad piece for nearly every letter and hardly a character.
bool MostlyUtf8(const std::uint8_t *p, std::size_t n, bool complete, std::size_t &wide) {
    Utf8Decoder d{};
    std::size_t bad = 0;
    wide = 0;
    // In slices: a text in another encoding shows hundreds of bad pieces in
    // its first kilobytes, and the rest of it need not be looked at.
    constexpr std::size_t Slice = 1024;
    for (std::size_t at = 0; at < n; at += Slice) {
        Utf8FeedBlock(
            d, p + at, n - at < Slice ? n - at : Slice, [&](char32_t cp) { wide += cp >= 0x80; },
            [&] { ++bad; });
        if (bad >= 256 && bad * 4 >= wide) return false;
    }
    if (complete && Utf8InCharacter(d)) ++bad;
    return wide > 0 && bad * 4 < wide;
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
// guesses anything else. Without the library, the code page whose letters
// read more like Russian is the guess.
TextEncoding GuessCodePage(const std::uint8_t *p, std::size_t n) {
    if (!DynamicLibraryLoad(UdFile, UdSymbols))
        return RussianScore(p, n, TextEncoding::Cp1251) >= RussianScore(p, n, TextEncoding::Koi8r)
                   ? TextEncoding::Cp1251
                   : TextEncoding::Koi8r;
    uchardet_t ud = Ud.uchardet_new();
    if (!ud) return TextEncoding::Cp866;
    TextEncoding e = TextEncoding::Cp866;
    if (Ud.uchardet_handle_data(ud, reinterpret_cast<const char *>(p), n) == 0) {
        Ud.uchardet_data_end(ud);
        const std::string name = AsciiLowerCase(Ud.uchardet_get_charset(ud));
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
    // Evidence a handful of characters long may be chance.
    constexpr std::size_t Few = 4, FewLetters = 16;
    if (atStart) {
        bool bigEndian = false;
        if (Utf16ByItsNuls(p, n, complete, bigEndian))
            return {bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, 0, n / 2 < Few};
    }
    std::size_t wide = 0;
    if (MostlyUtf8(p, n, complete, wide)) return {TextEncoding::Utf8, 0, wide < Few};
    std::size_t high = 0;
    for (std::size_t i = 0; i < n && high < FewLetters; ++i)
        high += p[i] >= 0x80;
    if (high == 0) return {TextEncoding::Cp866, 0}; // ASCII is taken as it is
    const bool few = high < FewLetters;
    // The code page whose letters read most like Russian; CP866 unless
    // another is clearly ahead. Where two are close, the detector decides.
    const TextEncoding pages[] = {TextEncoding::Cp866, TextEncoding::Cp1251, TextEncoding::Koi8r};
    // Scored a KB at a time, cut between words: once one code page is far
    // ahead (a few hundred letters of Russian put it there), the rest of the
    // sample cannot change the answer.
    double score[3] = {0, 0, 0};
    int best = 0, second = 1;
    for (std::size_t from = 0; from < n;) {
        std::size_t to = n - from > 1024 ? from + 1024 : n;
        while (to < n && (p[to] >= 0x80 || AsciiLetter(p[to])))
            ++to;
        for (int k = 0; k < 3; ++k)
            score[k] += RussianScore(p + from, to - from, pages[k]);
        best = 0;
        for (int k = 1; k < 3; ++k)
            if (score[k] > score[best]) best = k;
        second = best == 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            if (k != best && score[k] > score[second]) second = k;
        if (score[best] - score[second] > 500) break;
        from = to;
    }
    const double margin = 3.0;
    if (score[best] - score[second] >= margin) return {pages[best], 0, few};
    const TextEncoding guess = GuessCodePage(p, n);
    if (guess == pages[best] || guess == pages[second]) return {guess, 0, true};
    return {TextEncoding::Cp866, 0, true};
}
