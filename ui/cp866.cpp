// CP866 as the screen shows it: the IBM glyphs for the control range, the
// Cyrillic letters, the box-drawing block and the few signs at the top.
#include "ui/cp866.h"

#include <array>
#include <cstddef>

#include "ui/utf8.h"

namespace {

// Code point shown for every byte; 0x00 shows as a blank, as on the screen.
constexpr char32_t Glyphs[256] = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, //
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, //
    // 0x20-0x7E are ASCII, 0x7F the house sign
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, //
    // 0x80 А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    // 0xA0 а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    // 0xB0 shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    // 0xE0 р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
    // 0xF0
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, //
};

struct ReverseEntry {
    char32_t cp;
    std::uint8_t byte;
};

// Sorted by code point for a binary search; built once from the glyph table.
struct ReverseTable {
    std::array<ReverseEntry, 128 + 31 + 129> entries{};
    std::size_t count = 0;
};

void Insert(ReverseTable &t, char32_t cp, std::uint8_t byte) {
    std::size_t i = t.count;
    while (i > 0 && t.entries[i - 1].cp > cp) {
        t.entries[i] = t.entries[i - 1];
        --i;
    }
    t.entries[i] = {cp, byte};
    ++t.count;
}

ReverseTable BuildReverse() {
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

const ReverseTable &Reverse() {
    static const ReverseTable table = BuildReverse();
    return table;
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

std::string Cp866ToUtf8(const std::string &cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (unsigned char b : cp866)
        AppendUtf8(out, Glyphs[b]);
    return out;
}

namespace {

// Stand-ins for signs a text may use that CP866 has no place for.
constexpr struct {
    char32_t cp;
    char byte;
} Substitutes[] = {
    {0x00A0, ' '},  {0x2007, ' '},    {0x2009, ' '},  {0x202F, ' '},  // no-break and thin spaces
    {0x00AB, '"'},  {0x00BB, '"'},    {0x201C, '"'},  {0x201D, '"'},  // « » “ ”
    {0x201E, '"'},  {0x201F, '"'},    {0x2018, '\''}, {0x2019, '\''}, // „ ‟ ‘ ’
    {0x201A, '\''}, {0x201B, '\''},   {0x2010, '-'},  {0x2011, '-'},  // ‚ ‛ hyphens
    {0x2012, '-'},  {0x2013, '-'},    {0x2014, '-'},  {0x2015, '-'},  // dashes
    {0x2212, '-'},  {0x2022, '\xF9'},                                 // minus, bullet
};

// The CP866 byte of every code point of the Basic Multilingual Plane for a
// text, 0 where there is none; one look-up a character while a text loads.
struct TextTable {
    std::uint8_t byte[0x10000];
};

TextTable BuildTextTable() {
    TextTable t{};
    for (int b = 0x20; b < 0x7F; ++b)
        t.byte[b] = static_cast<std::uint8_t>(b);
    for (int b = 0x80; b < 0x100; ++b)
        t.byte[Glyphs[b]] = static_cast<std::uint8_t>(b);
    for (const auto &s : Substitutes)
        t.byte[s.cp] = static_cast<std::uint8_t>(s.byte);
    return t;
}

const TextTable &TextTableOnce() {
    static const TextTable table = BuildTextTable();
    return table;
}

} // namespace

const std::uint8_t *TextCp866TwoByteTable() {
    return TextTableOnce().byte;
}

int TextCharToCp866(char32_t cp, char out[3]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp); // controls stay: tab, form feed, Ctrl-Z mean something
        return 1;
    }
    if (cp == 0x2026) { // …
        out[0] = out[1] = out[2] = '.';
        return 3;
    }
    if (cp >= 0x10000) return 0;
    const std::uint8_t b = TextTableOnce().byte[cp];
    if (b == 0) return 0;
    out[0] = static_cast<char>(b);
    return 1;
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
