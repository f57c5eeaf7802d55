// CP866 as the screen shows it: the IBM glyphs for the control range, the
// Cyrillic letters, the box-drawing block and the few signs at the top.
#include "base/cp866.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <iconv.h>
#include <iterator>
#include <locale.h>

#include "base/cp866_glyphs.h"
#include "base/utf8.h"

namespace {

using cp866_glyphs::Glyphs;

struct ReverseEntry {
    char32_t cp;
    std::uint8_t byte;
};

// Sorted by code point for a binary search; built from the glyph table as
// the program is compiled.
struct ReverseTable {
    std::array<ReverseEntry, 128 + 31 + 129> entries{};
    std::size_t count = 0;
};

constexpr void Insert(ReverseTable &t, char32_t cp, std::uint8_t byte) {
    std::size_t i = t.count;
    while (i > 0 && t.entries[i - 1].cp > cp) {
        t.entries[i] = t.entries[i - 1];
        --i;
    }
    t.entries[i] = {cp, byte};
    ++t.count;
}

constexpr ReverseTable BuildReverse() {
    ReverseTable t;
    // The ASCII range, controls included, stands for itself.
    for (int b = 0; b < 0x80; ++b)
        Insert(t, static_cast<char32_t>(b), static_cast<std::uint8_t>(b));
    for (int b = 0x01; b < 0x20; ++b)
        Insert(t, Glyphs[b], static_cast<std::uint8_t>(b));
    for (int b = 0x7F; b < 0x100; ++b)
        Insert(t, Glyphs[b], static_cast<std::uint8_t>(b));
    return t;
}

constexpr ReverseTable ReverseOfGlyphs = BuildReverse();

const ReverseTable &Reverse() {
    return ReverseOfGlyphs;
}

} // namespace

char32_t Cp866ToUnicode(std::uint8_t b) {
    return Glyphs[b];
}

int UnicodeToCp866(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp); // ASCII stands for itself
    const ReverseTable &t = Reverse();
    std::size_t lo = 0, hi = t.count;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (t.entries[mid].cp < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < t.count && t.entries[lo].cp == cp) return t.entries[lo].byte;
    return -1;
}

namespace {
// Each byte's UTF-8 form (every glyph lies below U+10000: at most 3 bytes,
// the fourth a zero), and its length.
struct Utf8Forms {
    char bytes[256][4];
    std::uint8_t length[256];
};

constexpr Utf8Forms MakeUtf8Forms() {
    Utf8Forms f{};
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = Glyphs[b];
        if (cp < 0x80) {
            f.bytes[b][0] = static_cast<char>(cp);
            f.length[b] = 1;
        } else if (cp < 0x800) {
            f.bytes[b][0] = static_cast<char>(0xC0 | (cp >> 6));
            f.bytes[b][1] = static_cast<char>(0x80 | (cp & 0x3F));
            f.length[b] = 2;
        } else {
            f.bytes[b][0] = static_cast<char>(0xE0 | (cp >> 12));
            f.bytes[b][1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            f.bytes[b][2] = static_cast<char>(0x80 | (cp & 0x3F));
            f.length[b] = 3;
        }
    }
    return f;
}

constexpr Utf8Forms Forms = MakeUtf8Forms();
static_assert(Forms.length[0xB0] == 3 && Forms.length[0x80] == 2 && Forms.length['A'] == 1);
} // namespace

void AppendCp866AsUtf8(std::string &out, const char *cp866, std::size_t n) {
    // A piece at a time through a buffer on the stack, four bytes written
    // for each character (the spare ones overwritten by the next).
    constexpr std::size_t Piece = 128;
    char buffer[Piece * 3 + 1];
    for (std::size_t from = 0; from < n; from += Piece) {
        const std::size_t end = std::min(n, from + Piece);
        char *o = buffer;
        for (std::size_t i = from; i < end; ++i) {
            const auto b = static_cast<unsigned char>(cp866[i]);
            std::memcpy(o, Forms.bytes[b], 4);
            o += Forms.length[b];
        }
        out.append(buffer, static_cast<std::size_t>(o - buffer));
    }
}

std::string Cp866ToUtf8(const std::string &cp866) {
    std::string out;
    AppendCp866AsUtf8(out, cp866.data(), cp866.size());
    return out;
}

char32_t Cp866TextChar(std::uint8_t b) {
    return b == 0 ? 0x2400 : Glyphs[b];
}

namespace {

// The UTF-8 of every byte as a text's character: its length, then its bytes.
struct TextUtf8Table {
    std::uint8_t form[256][4];
    TextUtf8Table() {
        for (int b = 0; b < 256; ++b) {
            std::string s;
            AppendUtf8(s, Cp866TextChar(static_cast<std::uint8_t>(b)));
            form[b][0] = static_cast<std::uint8_t>(s.size());
            std::memcpy(&form[b][1], s.data(), s.size());
        }
    }
};

} // namespace

std::size_t AppendCp866AsText(char *out, const char *cp866, std::size_t n) {
    static const TextUtf8Table table;
    char *o = out;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(cp866[i]);
        const std::uint8_t *f = table.form[b];
        // Three bytes always: out has room for them, and a fixed copy is one move.
        std::memcpy(o, f + 1, 3);
        o += f[0];
    }
    return static_cast<std::size_t>(o - out);
}

namespace {

// Stand-ins for what a text may hold that CP866 has no place for, as a
// reader would write it on a DOS machine. The Latin letters with marks are
// not here: glibc's transliteration gives them (see TranslitStandIns).
struct StandIn {
    char32_t cp;
    const char *text; // CP866; "" prints as nothing
};
constexpr StandIn StandIns[] = {
    // spaces: no-break, figure, thin, narrow no-break
    {0x00A0, " "},
    {0x2007, " "},
    {0x2009, " "},
    {0x202F, " "},
    // quotes « » “ ” „ ‟ ‘ ’ ‚ ‛
    {0x00AB, "\""},
    {0x00BB, "\""},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    // hyphens, dashes, minus; bullet; ellipsis
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2212, "-"},
    {0x2022, "\xF9"},
    {0x2026, "..."},
    // Ukrainian and Belarusian: і І as the same glyph, ґ Ґ as г Г
    {0x0456, "i"},
    {0x0406, "I"},
    {0x0491, "\xA3"},
    {0x0490, "\x83"},
    // letters that are not a base letter with marks
    {0x00DF, "ss"},
    {0x00E6, "ae"},
    {0x00C6, "AE"},
    {0x0153, "oe"},
    {0x0152, "OE"},
    {0x00F8, "o"},
    {0x00D8, "O"},
    {0x0142, "l"},
    {0x0141, "L"},
    {0x0111, "d"},
    {0x0110, "D"},
    // signs € © ® ™ → ← ⇒ ≤ ≥ ≠ × ÷ ½ ¼ ¾
    {0x20AC, "EUR"},
    {0x00A9, "(c)"},
    {0x00AE, "(R)"},
    {0x2122, "(TM)"},
    {0x2192, "->"},
    {0x2190, "<-"},
    {0x21D2, "=>"},
    {0x2264, "<="},
    {0x2265, ">="},
    {0x2260, "<>"},
    {0x00D7, "x"},
    {0x00F7, "/"},
    {0x00BD, "1/2"},
    {0x00BC, "1/4"},
    {0x00BE, "3/4"},
    // brackets and quotes of manual pages and of Ukrainian: ⟨ ⟩ 〈 〉 ‹ › ʼ ′ ″
    {0x27E8, "<"},
    {0x27E9, ">"},
    {0x2329, "<"},
    {0x232A, ">"},
    {0x2039, "<"},
    {0x203A, ">"},
    {0x02BC, "'"},
    {0x2032, "'"},
    {0x2033, "\""},
    // signs with a plain look-alike: µ ✓ ✔ ● ○ □ ▪ ◦
    {0x00B5, "u"},
    {0x2713, "\xFB"},
    {0x2714, "\xFB"},
    {0x25CF, "\xF9"},
    {0x25CB, "o"},
    {0x25A1, "\xB0"},
    {0x25AA, "\xFE"},
    {0x25E6, "o"},
    // what prints as nothing: soft hyphen, zero-width space, non-joiner and
    // joiner, word joiner, a byte-order mark inside the text
    {0x00AD, ""},
    {0x200B, ""},
    {0x200C, ""},
    {0x200D, ""},
    {0x2060, ""},
    {0xFEFF, ""},
};

// What glibc's transliteration is asked for: the Latin letters whose marks
// are dropped (Latin-1, Latin Extended-A and -B, Latin Extended Additional:
// Vietnamese and the like), which must come out as letters; and the signs
// of punctuation, letter-like symbols, numbers in circles, fractions,
// ligatures and the full-width forms of the ideographic scripts, which may
// come out as any plain characters.
constexpr struct {
    char32_t from, to;
    bool letters;
} TranslitRanges[] = {{0x00A0, 0x00BF, false}, {0x00C0, 0x024F, true},  {0x02B0, 0x02FF, false},
                      {0x1E00, 0x1EFF, true},  {0x2000, 0x2BFF, false}, {0x3000, 0x303F, false},
                      {0xFB00, 0xFB06, true},  {0xFF01, 0xFF5E, false}};

bool IsCombiningMark(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE20 && cp <= 0xFE2F);
}

// Byte codes of the table below that are not characters: a text's own
// characters of 0x01-0x1F never go through it.
constexpr std::uint8_t NoPlace = 0, Nothing = 1, Several = 2;

struct Multi {
    char32_t cp;
    std::uint8_t len;
    char bytes[MaxStandInBytes];
};

// The CP866 byte of every code point of the Basic Multilingual Plane for a
// text, or one of the codes above; one look-up a character while a text
// loads. Stand-ins of several bytes are kept sorted apart.
struct TextTable {
    std::uint8_t byte[0x10000];
    Multi multi[2048];
    std::size_t multiCount;
};

void Put(TextTable &t, char32_t cp, const char *text, std::size_t len) {
    if (len == 0) {
        t.byte[cp] = Nothing;
    } else if (len == 1) {
        t.byte[cp] = static_cast<std::uint8_t>(text[0]);
    } else if (t.multiCount < std::size(t.multi)) {
        std::size_t i = t.multiCount++;
        while (i > 0 && t.multi[i - 1].cp > cp) {
            t.multi[i] = t.multi[i - 1];
            --i;
        }
        t.multi[i].cp = cp;
        t.multi[i].len = static_cast<std::uint8_t>(len);
        std::memcpy(t.multi[i].bytes, text, len);
        t.byte[cp] = Several;
    }
}

// The letters without their marks and the plain forms of signs, as glibc's
// transliteration of the Unicode decompositions gives them in the C.UTF-8
// locale (the plain C locale knows none); what it cannot give plainly stays
// without a place.
void TranslitStandIns(TextTable &t) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8) return;
    const locale_t previous = uselocale(utf8);
    iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-32LE");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (const auto &range : TranslitRanges)
            for (char32_t cp = range.from; cp <= range.to; ++cp) {
                if (t.byte[cp] != NoPlace) continue;
                std::uint8_t in[4] = {static_cast<std::uint8_t>(cp),
                                      static_cast<std::uint8_t>(cp >> 8),
                                      static_cast<std::uint8_t>(cp >> 16), 0};
                char out[8];
                char *ip = reinterpret_cast<char *>(in), *op = out;
                std::size_t il = sizeof in, ol = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) continue;
                const std::size_t len = static_cast<std::size_t>(op - out);
                bool plain = len >= 1 && len <= MaxStandInBytes;
                for (std::size_t k = 0; k < len && plain; ++k)
                    plain = range.letters ? (out[k] >= 'A' && out[k] <= 'Z') ||
                                                (out[k] >= 'a' && out[k] <= 'z')
                                          : out[k] >= 0x20 && out[k] < 0x7F && out[k] != '?';
                if (plain) Put(t, cp, out, len);
            }
        iconv_close(cd);
    }
    uselocale(previous);
    freelocale(utf8);
}

TextTable *BuildTextTable() {
    auto *t = new TextTable{};
    for (int b = 0x20; b < 0x7F; ++b)
        t->byte[b] = static_cast<std::uint8_t>(b);
    for (int b = 0x80; b < 0x100; ++b)
        t->byte[Glyphs[b]] = static_cast<std::uint8_t>(b);
    for (const StandIn &s : StandIns)
        Put(*t, s.cp, s.text, std::strlen(s.text));
    for (char32_t cp = 0x0300; cp < 0x10000; ++cp)
        if (IsCombiningMark(cp) || (cp >= 0xFE00 && cp <= 0xFE0F)) t->byte[cp] = Nothing;
    TranslitStandIns(*t);
    return t;
}

const TextTable &TextTableOnce() {
    static const TextTable *table = BuildTextTable();
    return *table;
}

} // namespace

const std::uint8_t *TextCp866TwoByteTable() {
    return TextTableOnce().byte;
}

int TextCharToCp866(char32_t cp, char out[MaxStandInBytes]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp); // controls stay: tab, form feed, Ctrl-Z mean something
        return 1;
    }
    if (cp >= 0x10000) {
        // What shows nothing of its own: the variation selectors, the emoji
        // modifiers (skin tones) and the tags of flags.
        const bool nothing = (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
                             (cp >= 0xE0020 && cp <= 0xE007F);
        return nothing ? 0 : -1;
    }
    const TextTable &t = TextTableOnce();
    const std::uint8_t b = t.byte[cp];
    if (b == NoPlace) return -1;
    if (b == Nothing) return 0;
    if (b == Several) {
        std::size_t lo = 0, hi = t.multiCount;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (t.multi[mid].cp < cp)
                lo = mid + 1;
            else
                hi = mid;
        }
        std::memcpy(out, t.multi[lo].bytes, t.multi[lo].len);
        return t.multi[lo].len;
    }
    out[0] = static_cast<char>(b);
    return 1;
}

int ComposeCp866(std::uint8_t letter, char32_t mark) {
    // Only the letters of CP866 that are a letter and a mark: й ё ў.
    constexpr struct {
        std::uint8_t letter;
        char32_t mark;
        std::uint8_t composed;
    } Pairs[] = {{0xA8, 0x0306, 0xA9}, {0x88, 0x0306, 0x89}, {0xA5, 0x0308, 0xF1},
                 {0x85, 0x0308, 0xF0}, {0xE3, 0x0306, 0xF7}, {0x93, 0x0306, 0xF6}};
    for (const auto &p : Pairs)
        if (p.letter == letter && p.mark == mark) return p.composed;
    return -1;
}

std::string Utf8ToCp866WithStandIns(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        if (!Utf8Next(utf8, pos, cp)) cp = U'?';
        char standIn[MaxStandInBytes];
        const int n = TextCharToCp866(cp, standIn);
        if (n < 0)
            out += '?';
        else
            out.append(standIn, static_cast<std::size_t>(n));
    }
    return out;
}

std::string Utf8ToCp866(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!Utf8Next(utf8, pos, cp)) {
            out += '?';
            continue;
        }
        const int b = UnicodeToCp866(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}
