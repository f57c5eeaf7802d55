/*
 * Reads the layout of a CID-keyed CFF table and joins several subsets of one face into a single
 * table. ReadTable serves all four public functions: it walks the INDEXes at the front in file
 * order, then jumps to the offsets the top DICT gives. What it finds is mostly spans and offsets
 * into the caller's bytes, which have to outlive them. CffJoin requires the parts to match in all
 * but their glyphs, merges the glyphs by CID and works out every size before it writes, because
 * the top DICT near the front holds the offsets of what follows it.
 */
#include "output/pdf/cff_table.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

// The operators a subset's layout is made of.
constexpr int Charset = 15, CharStrings = 17, Private = 18, Subrs = 19, Ros = 1230, FdArray = 1236,
              FdSelect = 1237;

// A half-open range of byte offsets from the start of the table.
struct Span {
    std::size_t from, to;
};

// The entries of the INDEX at `at`, and where it ends.
bool ReadIndex(const unsigned char *d, std::size_t n, std::size_t at, std::vector<Span> &entries,
               std::size_t &end) {
    entries.clear();
    if (at + 2 > n) return false;
    const std::size_t count = static_cast<std::size_t>(d[at] << 8 | d[at + 1]);
    // An empty INDEX is its two count bytes alone, with no offset size and no offsets.
    if (count == 0) {
        end = at + 2;
        return true;
    }
    if (at + 3 > n) return false;
    const std::size_t size = d[at + 2];
    // There is one more offset than there are entries, as the last one marks the end of the data.
    if (size < 1 || size > 4 || at + 3 + (count + 1) * size > n) return false;
    const auto offset = [&](std::size_t i) {
        std::size_t v = 0;
        for (std::size_t k = 0; k < size; ++k)
            v = v << 8 | d[at + 3 + i * size + k];
        return v;
    };
    // Offsets count from the byte before the data, so the first is 1. With at 100, two entries and
    // one-byte offsets, the offsets lie at 103 to 105, base is 105 and the first entry starts at
    // 106.
    const std::size_t base = at + 3 + (count + 1) * size - 1;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Span s{base + offset(i), base + offset(i + 1)};
        // Refuses an offset of 0, one that runs backwards and one past the table, so that callers
        // can use the spans without checking them again.
        if (s.from > s.to || s.to > n || s.from <= base) return false;
        entries.push_back(s);
    }
    end = entries.back().to;
    return true;
}

// One operator of a DICT with its operands: its bytes [from, to), its
// first two operands where they are whole numbers.
struct Entry {
    // The operator 12 30 is 1230, for example, which cannot clash with the one-byte operators 0 to
    // 21.
    int op; // 12 x as 1200 + x
    std::size_t from, to;
    long operand[2];
    // Counts all operands, also those past the two that are stored, so that a caller can demand an
    // exact number.
    std::size_t operands;
};

// Operands come before their operator, so they gather in e until a byte of 21 or less closes the
// entry. The entry's bytes run from its first operand through the operator, which lets Others copy
// it unchanged.
bool ReadDict(const unsigned char *d, std::size_t from, std::size_t to,
              std::vector<Entry> &entries) {
    entries.clear();
    Entry e{0, from, from, {0, 0}, 0};
    for (std::size_t i = from; i < to;) {
        const unsigned char v = d[i];
        long value = 0;
        bool number = true;
        if (v <= 21) {
            if (v == 12 && i + 1 >= to) return false;
            e.op = v == 12 ? 1200 + d[i + 1] : v;
            i += v == 12 ? 2 : 1;
            e.to = i;
            entries.push_back(e);
            e = Entry{0, i, i, {0, 0}, 0};
            continue;
        }
        if (v == 28 && i + 2 < to) {
            value = static_cast<std::int16_t>(d[i + 1] << 8 | d[i + 2]);
            i += 3;
        } else if (v == 29 && i + 4 < to) {
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(d[i + 1]) << 24 |
                                              static_cast<std::uint32_t>(d[i + 2]) << 16 |
                                              static_cast<std::uint32_t>(d[i + 3]) << 8 | d[i + 4]);
            i += 5;
        } else if (v == 30) { // a real number: nibbles to the one that ends it
            ++i;
            // Either half of a byte may hold the ending nibble F. Where none is found, i runs past
            // the end while e.from stays at an operand, and the last check refuses the DICT.
            while (i < to && (d[i] & 0x0F) != 0x0F && (d[i] >> 4) != 0x0F)
                ++i;
            ++i;
            number = false;
        } else if (v >= 32 && v <= 246) {
            // One byte holds -107 to 107: 139 is 0 and 140 is 1.
            value = v - 139;
            ++i;
        } else if (v >= 247 && v <= 250 && i + 1 < to) {
            // Two bytes hold 108 to 1131: 247 0 gives 108, and 250 255 gives 768 + 255 + 108. The
            // next branch mirrors this for -108 to -1131.
            value = (v - 247) * 256 + d[i + 1] + 108;
            i += 2;
        } else if (v >= 251 && v <= 254 && i + 1 < to) {
            value = -(v - 251) * 256 - d[i + 1] - 108;
            i += 2;
        } else {
            return false;
        }
        // A real number is stored as 0, which OffsetOf then turns down as an offset.
        if (e.operands < std::size(e.operand)) e.operand[e.operands] = number ? value : 0;
        ++e.operands;
    }
    return e.from == to; // no operands left without their operator
}

// The pointer goes into the vector given and holds only while that is left unchanged.
const Entry *Find(const std::vector<Entry> &entries, int op) {
    for (const Entry &e : entries)
        if (e.op == op) return &e;
    return nullptr;
}

// The offset an operator of one operand gives, or -1.
long OffsetOf(const std::vector<Entry> &entries, int op) {
    const Entry *e = Find(entries, op);
    // Zero is turned down too, since the header lies there.
    return e && e->operands == 1 && e->operand[0] > 0 ? e->operand[0] : -1;
}

// What a CID-keyed table is made of, as far as a subset's layout goes.
struct Table {
    // Not owned: the spans and offsets below are positions in these bytes.
    const unsigned char *d;
    std::size_t n;
    // The top DICT's INDEX lies between namesEnd and stringsFrom; the strings and the global
    // subroutines follow it up to globalsEnd.
    std::size_t namesEnd, stringsFrom, stringsEnd, globalsEnd;
    std::vector<Entry> top;
    std::size_t glyphCount;
    std::vector<Span> glyphs; // charstrings, where asked for
    std::vector<std::uint16_t> cids;
    std::vector<std::uint8_t> fdOf; // by glyph
    std::vector<Span> fontDicts;
};

// Needs t.glyphCount, as a charset does not say how many glyphs it covers.
bool ReadCids(const Table &t, long charset, std::vector<std::uint16_t> &cids) {
    const std::size_t glyphs = t.glyphCount;
    std::size_t at = static_cast<std::size_t>(charset);
    if (glyphs == 0 || at >= t.n) return false;
    const unsigned format = t.d[at++];
    // The charset leaves out glyph 0, which is .notdef with CID 0.
    cids.assign(1, 0);
    while (cids.size() < glyphs) {
        if (format == 0) {
            if (at + 2 > t.n) return false;
            cids.push_back(static_cast<std::uint16_t>(t.d[at] << 8 | t.d[at + 1]));
            at += 2;
            continue;
        }
        // A range is a first CID and the number of CIDs after it, in one byte (format 1) or two
        // (format 2). First 10 with 2 left gives 10, 11 and 12; a range that goes on past the last
        // glyph is cut off there.
        const std::size_t size = format == 1 ? 3 : 4;
        if ((format != 1 && format != 2) || at + size > t.n) return false;
        const std::size_t first = static_cast<std::size_t>(t.d[at] << 8 | t.d[at + 1]);
        const std::size_t left =
            format == 1 ? t.d[at + 2] : static_cast<std::size_t>(t.d[at + 2] << 8 | t.d[at + 3]);
        at += size;
        for (std::size_t c = first; c <= first + left && cids.size() < glyphs; ++c)
            cids.push_back(static_cast<std::uint16_t>(c));
    }
    return true;
}

// Gives each glyph the number of its font DICT. The numbers are not held against the count of font
// DICTs here, so users of fdOf compare them before indexing.
bool ReadFdSelect(const Table &t, long fdSelect, std::vector<std::uint8_t> &fdOf) {
    const std::size_t glyphs = t.glyphCount;
    std::size_t at = static_cast<std::size_t>(fdSelect);
    if (at >= t.n) return false;
    const unsigned format = t.d[at++];
    if (format == 0) {
        if (at + glyphs > t.n) return false;
        fdOf.assign(t.d + at, t.d + at + glyphs);
        return true;
    }
    if (format != 3 || at + 2 > t.n) return false;
    const std::size_t ranges = static_cast<std::size_t>(t.d[at] << 8 | t.d[at + 1]);
    at += 2;
    // The two bytes after the last range hold the glyph number that ends it.
    if (at + 3 * ranges + 2 > t.n) return false;
    fdOf.assign(glyphs, 0);
    for (std::size_t r = 0; r < ranges; ++r) {
        const std::size_t first = static_cast<std::size_t>(t.d[at] << 8 | t.d[at + 1]);
        // A range ends where the next begins, so this reads into the following record or, for the
        // last, the closing number. Ranges 0 (DICT 0) and 5 (DICT 1) closed by 9 give glyphs 0 to
        // 4 DICT 0 and glyphs 5 to 8 DICT 1.
        const std::size_t next = static_cast<std::size_t>(t.d[at + 3] << 8 | t.d[at + 4]);
        for (std::size_t g = first; g < next && g < glyphs; ++g)
            fdOf[g] = t.d[at + 2];
        at += 3;
    }
    return true;
}

// The table's layout; fdSelect: its font DICTs too; charStrings: where each
// glyph's charstring lies too.
bool ReadTable(const unsigned char *d, std::size_t n, Table &t, bool fdSelect,
               bool charStrings = false) {
    t.d = d;
    t.n = n;
    std::vector<Span> names, tops, strings, globals;
    std::size_t topsEnd;
    // The third header byte is the header's size, where the name INDEX starts. Just one top DICT
    // is accepted, and it must hold the Ros operator that marks a CID-keyed face.
    if (!d || n < 4 || !ReadIndex(d, n, d[2], names, t.namesEnd) ||
        !ReadIndex(d, n, t.namesEnd, tops, topsEnd) || tops.size() != 1 ||
        !ReadDict(d, tops[0].from, tops[0].to, t.top) || !Find(t.top, Ros))
        return false;
    t.stringsFrom = topsEnd;
    const long charset = OffsetOf(t.top, Charset), glyphs = OffsetOf(t.top, CharStrings);
    std::size_t end;
    if (!ReadIndex(d, n, t.stringsFrom, strings, t.stringsEnd) ||
        !ReadIndex(d, n, t.stringsEnd, globals, t.globalsEnd) || charset < 0 || glyphs < 0 ||
        static_cast<std::size_t>(glyphs) + 2 > n)
        return false;
    // The count is the first two bytes of the charstrings' INDEX, so callers that need no outlines
    // are spared reading its offsets. It has to be set before the charset and the font DICT
    // numbers are read.
    t.glyphCount = static_cast<std::size_t>(d[glyphs] << 8 | d[glyphs + 1]);
    if (charStrings && (!ReadIndex(d, n, static_cast<std::size_t>(glyphs), t.glyphs, end) ||
                        t.glyphs.size() != t.glyphCount))
        return false;
    if (!ReadCids(t, charset, t.cids)) return false;
    if (!fdSelect) return true;
    const long select = OffsetOf(t.top, FdSelect), fonts = OffsetOf(t.top, FdArray);
    // A glyph's font DICT number is one byte, hence at most 256 of them.
    return select > 0 && fonts > 0 && ReadFdSelect(t, select, t.fdOf) &&
           ReadIndex(d, n, static_cast<std::size_t>(fonts), t.fontDicts, end) &&
           !t.fontDicts.empty() && t.fontDicts.size() <= 256;
}

const unsigned char *Bytes(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

// 1000 becomes 29 0 0 3 232. A small number takes the same five bytes, so an offset's value never
// changes the size of the DICT it is in.
void PutNumber(std::string &out, long v) { // the five-byte form, so that sizes are known ahead
    out += static_cast<char>(29);
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((static_cast<std::uint32_t>(v) >> shift) & 0xFF);
}

void PutOperator(std::string &out, int op) {
    if (op >= 1200) out += static_cast<char>(12);
    out += static_cast<char>(op >= 1200 ? op - 1200 : op);
}

void PutCard16(std::string &out, std::size_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

// An INDEX of the given entries, with offsets of four bytes.
void PutIndex(std::string &out, const std::vector<std::string_view> &entries) {
    PutCard16(out, entries.size());
    if (entries.empty()) return;
    out += static_cast<char>(4);
    // Offsets start at 1: entries of 3 and 5 bytes get 1, 4 and 9.
    std::uint32_t offset = 1;
    for (std::size_t i = 0; i <= entries.size(); ++i) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((offset >> shift) & 0xFF);
        if (i < entries.size()) offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (std::string_view e : entries)
        out += e;
}

// Must agree byte for byte with what PutIndex writes, as CffJoin places the parts by it. Entries
// of 3 and 5 bytes take 2 + 1 + 12 + 8 = 23.
std::size_t IndexSize(const std::vector<std::string_view> &entries) {
    std::size_t size = 2;
    if (entries.empty()) return size;
    size += 1 + 4 * (entries.size() + 1);
    for (std::string_view e : entries)
        size += e.size();
    return size;
}

// A DICT's entries but those of the operators given, as they are.
std::string Others(const Table &t, const std::vector<Entry> &entries,
                   std::initializer_list<int> but) {
    std::string s;
    for (const Entry &e : entries)
        if (std::find(but.begin(), but.end(), e.op) == but.end())
            s.append(reinterpret_cast<const char *>(t.d) + e.from, e.to - e.from);
    return s;
}

// A font DICT's own entries and its Private DICT, which holds no subroutines.
bool ReadFontDict(const Table &t, Span dict, std::string &own, std::string_view &priv) {
    std::vector<Entry> entries, privEntries;
    if (!ReadDict(t.d, dict.from, dict.to, entries)) return false;
    const Entry *p = Find(entries, Private);
    // The operands of Private are its size and then its offset from the start of the table.
    if (!p || p->operands != 2 || p->operand[0] < 0 || p->operand[1] <= 0) return false;
    const std::size_t from = static_cast<std::size_t>(p->operand[1]);
    const std::size_t size = static_cast<std::size_t>(p->operand[0]);
    // Subrs gives an offset from the Private DICT to subroutines outside it, which would be left
    // behind when the DICT's bytes alone are copied.
    if (from + size > t.n || !ReadDict(t.d, from, from + size, privEntries) ||
        Find(privEntries, Subrs))
        return false;
    // Private is left out because its offset differs from part to part; CffJoin writes a new one.
    own = Others(t, entries, {Private});
    priv = std::string_view(reinterpret_cast<const char *>(t.d) + from, size);
    return true;
}

} // namespace

bool CffCids(const unsigned char *d, std::size_t n, std::vector<std::uint16_t> &cids) {
    Table t;
    if (!ReadTable(d, n, t, false)) return false;
    // cids is touched only once the whole table has been read, so a failure leaves the caller's
    // list as it was.
    cids = std::move(t.cids);
    return true;
}

bool CffCharStrings(const unsigned char *d, std::size_t n, std::vector<std::uint16_t> &cids,
                    std::vector<std::string> &charStrings) {
    Table t;
    if (!ReadTable(d, n, t, false, true)) return false;
    cids = std::move(t.cids);
    charStrings.clear();
    for (const Span &g : t.glyphs)
        charStrings.emplace_back(reinterpret_cast<const char *>(d) + g.from, g.to - g.from);
    return true;
}

bool CffFontDictGlyphs(const unsigned char *d, std::size_t n, std::vector<std::uint16_t> &glyphs) {
    Table t;
    if (!ReadTable(d, n, t, true)) return false;
    glyphs.clear();
    std::vector<bool> seen(t.fontDicts.size(), false);
    // The glyphs come out in rising glyph number, one for each font DICT that some glyph uses; a
    // font DICT without glyphs adds none.
    for (std::size_t g = 0; g < t.fdOf.size(); ++g)
        if (t.fdOf[g] < seen.size() && !seen[t.fdOf[g]]) {
            seen[t.fdOf[g]] = true;
            glyphs.push_back(static_cast<std::uint16_t>(g));
        }
    return true;
}

bool CffJoin(const std::vector<std::string> &parts, std::string &out) {
    if (parts.empty()) return false;
    // The tables point into the strings of parts, and so do the views taken below, until the
    // result is written.
    std::vector<Table> tables(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p)
        if (!ReadTable(Bytes(parts[p]), parts[p].size(), tables[p], true, true)) return false;
    // Every part alike but for its glyphs: names, strings, global
    // subroutines, the top DICT's own entries, the font DICTs.
    const Table &a = tables[0];
    const std::string_view first(parts[0]);
    // These four entries hold offsets, which differ between parts that are otherwise alike; they
    // are written anew at the end.
    const std::string topOwn = Others(a, a.top, {Charset, CharStrings, FdArray, FdSelect});
    std::vector<std::string> fontOwn(a.fontDicts.size());
    std::vector<std::string_view> privates(a.fontDicts.size());
    for (std::size_t f = 0; f < a.fontDicts.size(); ++f)
        if (!ReadFontDict(a, a.fontDicts[f], fontOwn[f], privates[f])) return false;
    for (const Table &t : tables) {
        const std::string_view s(reinterpret_cast<const char *>(t.d), t.n);
        if (s.substr(0, t.namesEnd) != first.substr(0, a.namesEnd) ||
            s.substr(t.stringsFrom, t.globalsEnd - t.stringsFrom) !=
                first.substr(a.stringsFrom, a.globalsEnd - a.stringsFrom) ||
            Others(t, t.top, {Charset, CharStrings, FdArray, FdSelect}) != topOwn ||
            t.fontDicts.size() != a.fontDicts.size())
            return false;
        for (std::size_t f = 0; f < t.fontDicts.size(); ++f) {
            std::string own;
            std::string_view priv;
            if (!ReadFontDict(t, t.fontDicts[f], own, priv) || own != fontOwn[f] ||
                priv != privates[f])
                return false;
        }
    }
    // Every glyph once, in the order of the CIDs (.notdef, CID 0, first).
    struct Glyph {
        std::uint16_t cid;
        std::uint8_t fd;
        std::string_view charString;
    };
    std::vector<Glyph> glyphs;
    for (std::size_t p = 0; p < tables.size(); ++p) {
        const Table &t = tables[p];
        for (std::size_t g = 0; g < t.glyphs.size(); ++g)
            glyphs.push_back(Glyph{t.cids[g], t.fdOf[g],
                                   std::string_view(parts[p]).substr(
                                       t.glyphs[g].from, t.glyphs[g].to - t.glyphs[g].from)});
    }
    // Stable, so that of glyphs with one CID the earliest part's comes first and is the one kept.
    // Parts with CIDs 0 5 9 and 0 5 7 give 0 5 7 9.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph &x, const Glyph &y) { return x.cid < y.cid; });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                             [](const Glyph &x, const Glyph &y) { return x.cid == y.cid; }),
                 glyphs.end());
    // The charset written below leaves out the first glyph, which readers take to be CID 0.
    if (glyphs.empty() || glyphs[0].cid != 0) return false;
    for (const Glyph &g : glyphs)
        if (g.fd >= a.fontDicts.size()) return false;
    // The parts after the top DICT, each where the one before ends.
    std::string charset(1, '\2');
    // Format 2 ranges, from glyph 1 on: CIDs 0 5 6 7 20 give 5 with 2 left and 20 with 0 left. The
    // limit on a run's length keeps the number left within 16 bits.
    for (std::size_t g = 1; g < glyphs.size();) {
        std::size_t e = g + 1;
        while (e < glyphs.size() && glyphs[e].cid == glyphs[e - 1].cid + 1 && e - g < 65535)
            ++e;
        PutCard16(charset, glyphs[g].cid);
        PutCard16(charset, e - g - 1);
        g = e;
    }
    std::string select(1, '\3');
    std::size_t ranges = 0;
    // Gathered apart because the number of ranges, known only after the loop, is written ahead of
    // them.
    std::string rangeBytes;
    // A range starts wherever the font DICT changes: DICTs 0 0 1 1 1 give ranges at 0 and 2,
    // closed by the glyph count, 5.
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        if (g == 0 || glyphs[g].fd != glyphs[g - 1].fd) {
            PutCard16(rangeBytes, g);
            rangeBytes += static_cast<char>(glyphs[g].fd);
            ++ranges;
        }
    PutCard16(select, ranges);
    select += rangeBytes;
    PutCard16(select, glyphs.size());
    std::vector<std::string_view> charStrings;
    charStrings.reserve(glyphs.size());
    for (const Glyph &g : glyphs)
        charStrings.push_back(g.charString);
    // Sizes first: every offset is written in five bytes.
    constexpr std::size_t NumberSize = 5;
    // Four numbers, then the operators: Charset and CharStrings take one byte each, FdArray and
    // FdSelect two, which makes 26 bytes on top of the kept entries.
    const std::size_t topSize = topOwn.size() + 4 * NumberSize + 1 + 1 + 2 + 2;
    // An INDEX of one entry: the count, the offset size and two offsets of four bytes, 11 bytes
    // before the DICT itself.
    const std::size_t topIndexSize = 2 + 1 + 2 * 4 + topSize;
    const std::size_t head = a.namesEnd + topIndexSize + (a.globalsEnd - a.stringsFrom);
    const std::size_t charsetAt = head, selectAt = charsetAt + charset.size();
    const std::size_t glyphsAt = selectAt + select.size();
    const std::size_t fontsAt = glyphsAt + IndexSize(charStrings);
    std::vector<std::string> fontDicts(a.fontDicts.size());
    std::vector<std::string_view> fontViews;
    for (std::size_t f = 0; f < fontDicts.size(); ++f)
        fontDicts[f].resize(fontOwn[f].size() + 2 * NumberSize + 1);
    for (const std::string &f : fontDicts)
        fontViews.push_back(f);
    std::size_t privateAt = fontsAt + IndexSize(fontViews);
    // The Private DICTs follow one another without gaps in the order of their font DICTs, the
    // order in which they are appended below. After the loop privateAt is the length of the whole
    // table.
    for (std::size_t f = 0; f < fontDicts.size(); ++f) {
        std::string &dict = fontDicts[f];
        dict = fontOwn[f];
        PutNumber(dict, static_cast<long>(privates[f].size()));
        PutNumber(dict, static_cast<long>(privateAt));
        PutOperator(dict, Private);
        privateAt += privates[f].size();
    }
    // The views are taken again because filling the strings may have moved their bytes.
    fontViews.clear();
    for (const std::string &f : fontDicts)
        fontViews.push_back(f);
    // The kept entries go first, so that Ros, which CFF wants at the head of a CID-keyed top DICT,
    // stays there if the parts have it there.
    std::string top = topOwn;
    PutNumber(top, static_cast<long>(charsetAt));
    PutOperator(top, Charset);
    PutNumber(top, static_cast<long>(glyphsAt));
    PutOperator(top, CharStrings);
    PutNumber(top, static_cast<long>(fontsAt));
    PutOperator(top, FdArray);
    PutNumber(top, static_cast<long>(selectAt));
    PutOperator(top, FdSelect);
    std::string s;
    s.reserve(privateAt);
    s.append(first.substr(0, a.namesEnd));
    PutIndex(s, {top});
    // The strings and global subroutines are copied whole, as the kept DICT entries and the
    // charstrings refer to them by number.
    s.append(first.substr(a.stringsFrom, a.globalsEnd - a.stringsFrom));
    if (s.size() != charsetAt) return false; // the sizes worked out are wrong
    s += charset;
    s += select;
    PutIndex(s, charStrings);
    if (s.size() != fontsAt) return false;
    PutIndex(s, fontViews);
    for (std::string_view p : privates)
        s.append(p);
    // Checks the total, and with it the offsets written into the font DICTs.
    if (s.size() != privateAt) return false;
    out = std::move(s);
    return true;
}
