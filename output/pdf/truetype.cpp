/*
 * Reads a TrueType file held whole in a string and builds a smaller one from it. TrueTypeLoad
 * checks the table directory and keeps byte positions into f.data, which the glyph, advance and
 * subset functions then read from, so they need a font that loaded with true and whose data has
 * not changed since. Numbers are read through Reader, which notes a read past the end instead of
 * stopping. TrueTypeSubset collects the wanted glyphs and their parts, rebuilds the outlines and
 * their offsets, then writes a new directory and checksums around them.
 */
#include "output/pdf/truetype.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Big-endian reads: bytes 01 02 give 0x0102. A read past the end yields 0 and clears ok, which is
// not set again, so a run of reads can be checked once at its end. It keeps a reference, so the
// string must outlive it.
struct Reader {
    const std::string &d;
    bool ok = true;
    std::uint32_t U8(std::uint32_t at) {
        if (at >= d.size()) {
            ok = false;
            return 0;
        }
        return static_cast<std::uint8_t>(d[at]);
    }
    std::uint16_t U16(std::uint32_t at) {
        return static_cast<std::uint16_t>(U8(at) << 8 | U8(at + 1));
    }
    std::int16_t S16(std::uint32_t at) { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::uint32_t at) { return std::uint32_t(U16(at)) << 16 | U16(at + 2); }
};

struct TableRecord {
    std::uint32_t tag, offset, length;
};

// Packs four characters, the first in the top byte, so "head" becomes 0x68656164. Shorter tags
// need their padding space, as in "cvt ".
constexpr std::uint32_t Tag(const char *t) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

bool Tables(const std::string &d, std::vector<TableRecord> &tables) {
    Reader r{d};
    const std::uint32_t version = r.U32(0);
    // Fonts with PostScript outlines carry another version and no glyf table, so they are refused
    // here.
    if (version != 0x00010000 && version != Tag("true")) return false;
    const std::uint16_t n = r.U16(4);
    for (std::uint16_t i = 0; i < n; ++i) {
        // A 12-byte header, then 16 bytes a table; the checksum at +4 is skipped.
        const std::uint32_t at = 12 + 16u * i;
        TableRecord t{r.U32(at), r.U32(at + 8), r.U32(at + 12)};
        // Comparing the length with what is left avoids a 32-bit sum of offset and length that
        // could wrap; the first test keeps the subtraction from going below zero.
        if (!r.ok || t.offset > d.size() || t.length > d.size() - t.offset) return false;
        tables.push_back(t);
    }
    return r.ok;
}

// The pointer leads into the vector, so it holds only while the vector is unchanged. Of duplicate
// tags the first wins.
const TableRecord *Find(const std::vector<TableRecord> &tables, std::uint32_t tag) {
    for (const TableRecord &t : tables)
        if (t.tag == tag) return &t;
    return nullptr;
}

std::string NameString(const std::string &d, const TableRecord &name) {
    Reader r{d};
    const std::uint32_t base = name.offset;
    const std::uint16_t count = r.U16(base + 2), strings = r.U16(base + 4);
    for (std::uint16_t i = 0; i < count && r.ok; ++i) {
        const std::uint32_t at = base + 6 + 12u * i;
        const std::uint16_t platform = r.U16(at), nameId = r.U16(at + 6);
        const std::uint16_t length = r.U16(at + 8), offset = r.U16(at + 10);
        // Name 6 is the PostScript name.
        if (nameId != 6) continue;
        std::string s;
        const std::uint32_t from = base + strings + offset;
        // These platforms store two bytes a character, high byte first, so only the low bytes are
        // taken, from k = 1 in steps of 2.
        const bool wide = platform == 3 || platform == 0;
        for (std::uint32_t k = wide ? 1 : 0; k < length; k += wide ? 2 : 1) {
            const char c = static_cast<char>(r.U8(from + k));
            // Drops spaces, control characters, non-ASCII bytes and delimiters of PostScript
            // syntax. The two bounds shut out bytes from 0x80 up whether char is signed or not.
            if (c > ' ' && c < 0x7F && c != '(' && c != ')' && c != '/' && c != '[' && c != ']' &&
                c != '<' && c != '>' && c != '{' && c != '}' && c != '%')
                s += c;
        }
        if (r.ok && !s.empty()) return s;
    }
    return "Font";
}

void Put16(std::string &s, std::uint32_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v);
}
void Put32(std::string &s, std::uint32_t at, std::uint32_t v) {
    Put16(s, at, static_cast<std::uint16_t>(v >> 16));
    Put16(s, at + 2, static_cast<std::uint16_t>(v));
}
void Append16(std::string &s, std::uint16_t v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}
void Append32(std::string &s, std::uint32_t v) {
    Append16(s, static_cast<std::uint16_t>(v >> 16));
    Append16(s, static_cast<std::uint16_t>(v));
}

// Sums big-endian 32-bit words modulo 2^32, the last one filled with zeros: 00 00 00 01 02 gives 1
// + 0x02000000 = 0x02000001.
std::uint32_t CheckSum(const std::string &s, std::size_t from, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 8 | (i + k < length ? static_cast<std::uint8_t>(s[from + i + k]) : 0u);
        sum += v;
    }
    return sum;
}

// Entries g and g + 1 of loca bound the glyph within glyf, so g must be below glyphCount. The
// short form stores half the offset: 50 means byte 100. The final test keeps the range inside the
// table, and equal ends mean an empty glyph.
bool GlyphRange(const TrueTypeFont &f, std::uint16_t g, std::uint32_t &from, std::uint32_t &to) {
    Reader r{f.data};
    if (f.longLoca) {
        from = r.U32(f.locaAt + 4u * g);
        to = r.U32(f.locaAt + 4u * g + 4);
    } else {
        from = 2u * r.U16(f.locaAt + 2u * g);
        to = 2u * r.U16(f.locaAt + 2u * g + 2);
    }
    return r.ok && from <= to && to <= f.glyfSize;
}

// The glyphs a composite glyph is made of.
bool Components(const TrueTypeFont &f, std::uint16_t g, std::vector<std::uint16_t> &out) {
    std::uint32_t from, to;
    if (!GlyphRange(f, g, from, to)) return false;
    if (to - from < 10) return true; // empty
    Reader r{f.data};
    const std::uint32_t base = f.glyfAt + from;
    // A negative contour count marks a composite; a simple glyph has no parts to add.
    if (r.S16(base) >= 0) return r.ok;
    std::uint32_t at = base + 10;
    for (int guard = 0; guard < 1024; ++guard) {
        const std::uint16_t flags = r.U16(at);
        out.push_back(r.U16(at + 2));
        // Each part has flags and a glyph number, then arguments of two or four bytes, then an
        // optional scale, pair of scales or matrix. Flags 0x0029 give 4 + 4 + 2 = 10 bytes, and
        // 0x0020 among them says another part follows.
        at += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            at += 2;
        else if (flags & 0x0040)
            at += 4;
        else if (flags & 0x0080)
            at += 8;
        if (!(flags & 0x0020) || at >= f.glyfAt + to) break;
    }
    return r.ok;
}

} // namespace

// Takes over the file's bytes. After false, f may be partly filled and must not be used.
bool TrueTypeLoad(TrueTypeFont &f, std::string fileData) {
    f.data = std::move(fileData);
    std::vector<TableRecord> tables;
    if (!Tables(f.data, tables)) return false;
    const TableRecord *head = Find(tables, Tag("head")), *hhea = Find(tables, Tag("hhea")),
                      *maxp = Find(tables, Tag("maxp")), *hmtx = Find(tables, Tag("hmtx")),
                      *loca = Find(tables, Tag("loca")), *glyf = Find(tables, Tag("glyf")),
                      *cmap = Find(tables, Tag("cmap"));
    // The minimum lengths cover the fixed fields read below without further checks.
    if (!head || !hhea || !maxp || !hmtx || !loca || !glyf || head->length < 54 ||
        hhea->length < 36 || maxp->length < 6)
        return false;
    Reader r{f.data};
    f.unitsPerEm = r.U16(head->offset + 18);
    f.xMin = r.S16(head->offset + 36);
    f.yMin = r.S16(head->offset + 38);
    f.xMax = r.S16(head->offset + 40);
    f.yMax = r.S16(head->offset + 42);
    f.longLoca = r.S16(head->offset + 50) == 1;
    f.ascender = r.S16(hhea->offset + 4);
    f.descender = r.S16(hhea->offset + 6);
    f.hMetricCount = r.U16(hhea->offset + 34);
    f.glyphCount = r.U16(maxp->offset + 4);
    f.capHeight = f.ascender;
    f.weightClass = 400;
    if (const TableRecord *os2 = Find(tables, Tag("OS/2")); os2 && os2->length >= 4) {
        f.weightClass = r.U16(os2->offset + 4);
        // The capital height exists from version 2 of this table on; otherwise the ascender stands
        // in for it.
        if (r.U16(os2->offset) >= 2 && os2->length >= 90) f.capHeight = r.S16(os2->offset + 88);
    }
    f.italicAngle = 0;
    if (const TableRecord *post = Find(tables, Tag("post")); post && post->length >= 8)
        f.italicAngle = static_cast<std::int32_t>(r.U32(post->offset + 4));
    const TableRecord *name = Find(tables, Tag("name"));
    f.postScriptName = name ? NameString(f.data, *name) : "Font";
    f.cmapAt = cmap ? cmap->offset : 0; // a subset has none: its user maps characters itself
    f.cmapSize = cmap ? cmap->length : 0;
    f.locaAt = loca->offset;
    f.locaSize = loca->length;
    f.glyfAt = glyf->offset;
    f.glyfSize = glyf->length;
    f.hmtxAt = hmtx->offset;
    f.hmtxSize = hmtx->length;
    // One entry more than there are glyphs, since the last closes the final glyph: 100 glyphs in
    // the short form need 202 bytes.
    const std::uint32_t locaNeeded = (f.glyphCount + 1u) * (f.longLoca ? 4u : 2u);
    return r.ok && f.unitsPerEm > 0 && f.glyphCount > 0 && f.hMetricCount > 0 &&
           f.hMetricCount <= f.glyphCount && f.locaSize >= locaNeeded &&
           f.hmtxSize >= 4u * f.hMetricCount;
}

bool TrueTypeLoadFile(TrueTypeFont &f, const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && TrueTypeLoad(f, std::move(data));
}

std::uint16_t TrueTypeGlyph(const TrueTypeFont &f, char32_t c) {
    if (f.cmapSize < 4) return 0;
    Reader r{f.data};
    const std::uint32_t base = f.cmapAt;
    const std::uint16_t n = r.U16(base + 2);
    std::uint32_t format4 = 0, format12 = 0;
    for (std::uint16_t i = 0; i < n && r.ok; ++i) {
        const std::uint16_t platform = r.U16(base + 4 + 8u * i),
                            encoding = r.U16(base + 6 + 8u * i);
        const std::uint32_t at = base + r.U32(base + 8 + 8u * i);
        const std::uint16_t format = r.U16(at);
        // Format 12 reaches every Unicode character, format 4 only those up to 0xFFFF. When both
        // exist, format 12 alone decides, even if it lacks the character.
        if (format == 12 && (platform == 0 || (platform == 3 && encoding == 10)))
            format12 = at;
        else if (format == 4 && (platform == 0 || (platform == 3 && encoding == 1)))
            format4 = at;
    }
    if (!r.ok) return 0;
    if (format12) {
        const std::uint32_t groups = r.U32(format12 + 12);
        for (std::uint32_t g = 0; g < groups && r.ok; ++g) {
            const std::uint32_t at = format12 + 16 + 12 * g;
            const std::uint32_t first = r.U32(at), last = r.U32(at + 4);
            if (c >= first && c <= last) {
                // A group 0x41 to 0x5A starting at glyph 36 maps 0x43 to 38.
                const std::uint32_t glyph = r.U32(at + 8) + (c - first);
                return r.ok && glyph < f.glyphCount ? static_cast<std::uint16_t>(glyph) : 0;
            }
        }
        return 0;
    }
    if (!format4 || c > 0xFFFF) return 0;
    const std::uint16_t segments = r.U16(format4 + 6) / 2;
    // The extra 2 steps over a padding word between the ends and the starts. Three segments put
    // starts at +22, deltas at +28 and offsets at +34.
    const std::uint32_t ends = format4 + 14, starts = ends + 2u * segments + 2;
    const std::uint32_t deltas = starts + 2u * segments, offsets = deltas + 2u * segments;
    for (std::uint16_t s = 0; s < segments && r.ok; ++s) {
        // Segments are sorted by their ends, so the first one ending at or after c is the only one
        // that can hold it.
        if (c > r.U16(ends + 2u * s)) continue;
        const std::uint16_t start = r.U16(starts + 2u * s);
        if (c < start) return 0;
        const std::uint16_t delta = r.U16(deltas + 2u * s), offset = r.U16(offsets + 2u * s);
        std::uint16_t glyph;
        if (offset == 0) {
            // The sum wraps at 16 bits: 0x41 with delta 0xFFE3 gives glyph 36.
            glyph = static_cast<std::uint16_t>(c + delta);
        } else {
            // The offset counts from the position of its own field. A stored 0 means no glyph and
            // must not get the delta.
            glyph = r.U16(offsets + 2u * s + offset + 2u * (c - start));
            if (glyph) glyph = static_cast<std::uint16_t>(glyph + delta);
        }
        return r.ok && glyph < f.glyphCount ? glyph : 0;
    }
    return 0;
}

std::uint16_t TrueTypeAdvance(const TrueTypeFont &f, std::uint16_t glyph) {
    Reader r{f.data};
    // Glyphs past the last full metric share its advance, as in fixed-pitch fonts. Loading refuses
    // a count of 0, which would make the subtraction go negative.
    const std::uint16_t i = std::min<std::uint16_t>(glyph, f.hMetricCount - 1);
    return r.U16(f.hmtxAt + 4u * i);
}

bool TrueTypeSubset(const TrueTypeFont &f, const std::vector<std::uint16_t> &glyphs,
                    std::string &out) {
    std::vector<TableRecord> tables;
    if (!Tables(f.data, tables)) return false;
    // The glyphs to keep, with the parts of composites, to any depth.
    std::vector<bool> keep(f.glyphCount, false);
    std::vector<std::uint16_t> todo(glyphs);
    todo.push_back(0);
    while (!todo.empty()) {
        const std::uint16_t g = todo.back();
        todo.pop_back();
        // Skipping glyphs already kept also ends composites that refer to each other in a circle.
        if (g >= f.glyphCount || keep[g]) continue;
        keep[g] = true;
        if (!Components(f, g, todo)) return false;
    }
    std::string glyf, loca;
    for (std::uint16_t g = 0; g < f.glyphCount; ++g) {
        // Written for dropped glyphs too, which keeps the numbering; their start equals the next
        // one's, so they are empty. Keeping 0 and 2 of three glyphs, 40 and 50 bytes long, gives
        // 0, 40, 40, 92.
        Append32(loca, static_cast<std::uint32_t>(glyf.size()));
        std::uint32_t from, to;
        if (!GlyphRange(f, g, from, to)) return false;
        if (keep[g]) {
            glyf.append(f.data, f.glyfAt + from, to - from);
            glyf.append((4 - glyf.size() % 4) % 4, '\0');
        }
    }
    Append32(loca, static_cast<std::uint32_t>(glyf.size()));

    // What a PDF renderer needs of the font; the character maps and layout
    // tables stay out, the PDF maps characters itself.
    static const char *const kept[] = {"OS/2", "cvt ", "fpgm", "gasp", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "name", "post", "prep"};
    struct Out {
        std::uint32_t tag;
        std::string data;
    };
    std::vector<Out> parts;
    // The list is in ascending tag order, which the directory requires.
    for (const char *name : kept) {
        const std::uint32_t tag = Tag(name);
        if (tag == Tag("glyf")) {
            parts.push_back({tag, glyf});
        } else if (tag == Tag("loca")) {
            parts.push_back({tag, loca});
        } else if (const TableRecord *t = Find(tables, tag)) {
            parts.push_back({tag, f.data.substr(t->offset, t->length)});
            // The new loca is written in the long form whatever the source used, so head must say
            // so.
            if (tag == Tag("head")) {
                Put32(parts.back().data, 8, 0);  // checkSumAdjustment, set below
                Put16(parts.back().data, 50, 1); // long loca offsets
            }
        }
    }
    // The largest power of two within the table count, for binary search: 13 tables give 3, a
    // searchRange of 128 and a remainder of 80.
    std::uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= parts.size())
        ++entrySelector;
    const std::uint16_t searchRange = static_cast<std::uint16_t>(16u << entrySelector);
    out.clear();
    Append32(out, 0x00010000);
    Append16(out, static_cast<std::uint16_t>(parts.size()));
    Append16(out, searchRange);
    Append16(out, entrySelector);
    Append16(out, static_cast<std::uint16_t>(parts.size() * 16 - searchRange));
    std::uint32_t at = static_cast<std::uint32_t>(12 + 16 * parts.size());
    std::uint32_t headAt = 0;
    for (const Out &p : parts) {
        Append32(out, p.tag);
        Append32(out, CheckSum(p.data, 0, p.data.size()));
        Append32(out, at);
        Append32(out, static_cast<std::uint32_t>(p.data.size()));
        if (p.tag == Tag("head")) headAt = at;
        // Positions advance by the padded size while the directory records the true one; the
        // padding below must match.
        at += static_cast<std::uint32_t>((p.data.size() + 3) / 4 * 4);
    }
    for (const Out &p : parts) {
        out += p.data;
        out.append((4 - out.size() % 4) % 4, '\0');
    }
    // Must come last: the sum covers the finished file with this field still zero.
    if (headAt) Put32(out, headAt + 8, 0xB1B0AFBAu - CheckSum(out, 0, out.size()));
    return true;
}
