#include "output/pdf/font_face.h"

#include <algorithm>
#include <iterator>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "base/dynamic_library.h"
#include "output/pdf/cff_table.h"

namespace {

// HarfBuzz and what it brings (FreeType, GLib) are loaded only when a PDF is
// made: every other start of the program stays as quick as without them. The
// subsetter's library brings HarfBuzz itself along.
#define PFBK_HB_FUNCTIONS(X)                                                                       \
    X(hb_blob_create_from_file_or_fail)                                                            \
    X(hb_blob_destroy)                                                                             \
    X(hb_blob_get_data)                                                                            \
    X(hb_blob_get_length)                                                                          \
    X(hb_buffer_add_utf32)                                                                         \
    X(hb_buffer_clear_contents)                                                                    \
    X(hb_buffer_create)                                                                            \
    X(hb_buffer_get_glyph_infos)                                                                   \
    X(hb_buffer_get_glyph_positions)                                                               \
    X(hb_buffer_guess_segment_properties)                                                          \
    X(hb_buffer_set_cluster_level)                                                                 \
    X(hb_buffer_set_direction)                                                                     \
    X(hb_buffer_set_flags)                                                                         \
    X(hb_face_create)                                                                              \
    X(hb_face_destroy)                                                                             \
    X(hb_face_get_glyph_count)                                                                     \
    X(hb_face_get_upem)                                                                            \
    X(hb_face_reference_blob)                                                                      \
    X(hb_face_reference_table)                                                                     \
    X(hb_font_create)                                                                              \
    X(hb_font_destroy)                                                                             \
    X(hb_font_get_glyph_extents)                                                                   \
    X(hb_font_get_glyph_h_advance)                                                                 \
    X(hb_font_get_nominal_glyph)                                                                   \
    X(hb_ot_metrics_get_position_with_fallback)                                                    \
    X(hb_ot_name_get_utf8)                                                                         \
    X(hb_set_add)                                                                                  \
    X(hb_shape)                                                                                    \
    X(hb_style_get_value)                                                                          \
    X(hb_subset_input_create_or_fail)                                                              \
    X(hb_subset_input_destroy)                                                                     \
    X(hb_subset_input_set_flags)                                                                   \
    X(hb_subset_input_glyph_set)                                                                   \
    X(hb_subset_input_set)                                                                         \
    X(hb_subset_or_fail)

// The members come from the list above, so a HarfBuzz function must be added there before it can
// be called through Hb.
struct HbLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_HB_FUNCTIONS)
};

HbLibrary Hb;
DynamicLibrary HbFile{"libharfbuzz-subset.so.0", "HarfBuzz", 0, {}};
#define PFBK_HB_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Hb, name)
// Built from the same list as HbLibrary, which keeps the looked-up symbols and the members in
// step.
const DynamicSymbol HbSymbols[] = {PFBK_HB_FUNCTIONS(PFBK_HB_SYMBOL)};
#undef PFBK_HB_SYMBOL

// Only FontFaceLoad and FontSubsetterOpened ask for the library; the other functions rely on one
// of those having succeeded.
bool HbLoaded() {
    return DynamicLibraryLoad(HbFile, HbSymbols);
}

// Font files store numbers with the high byte first. The unsigned casts stop a byte above 0x7F
// from spreading its sign: FF 38 gives 0xFF38, which is -200.
std::int16_t Int16At(const char *p) {
    return static_cast<std::int16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                     static_cast<unsigned char>(p[1]));
}

// HarfBuzz answers a missing table with an empty blob, so the length decides. The blob is a
// reference of its own and must be given back.
bool HasTable(hb_face_t *face, hb_tag_t tag) {
    hb_blob_t *b = Hb.hb_face_reference_table(face, tag);
    const bool has = Hb.hb_blob_get_length(b) > 0;
    Hb.hb_blob_destroy(b);
    return has;
}

// A PDF name holds no blanks or delimiters.
std::string NameOf(hb_face_t *face) {
    // The size passed in counts the closing NUL, so a name longer than 127 bytes is cut short.
    char buf[128];
    unsigned len = sizeof buf;
    std::string name;
    if (Hb.hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len,
                               buf) > 0)
        name = buf;
    // "Some Font(Bold)" becomes "SomeFontBold". Bytes outside ASCII are dropped too, and a name
    // with nothing left falls back to Monospace.
    std::string clean;
    for (char c : name)
        if (c > 0x20 && c < 0x7F && std::string("()<>[]{}/%#").find(c) == std::string::npos)
            clean += c;
    return clean.empty() ? "Monospace" : clean;
}

// Whether a CFF face is CID-keyed with every glyph's CID its number; the
// first glyph of each of its font DICTs.
bool CffCidsAreGlyphs(hb_face_t *face, std::vector<std::uint16_t> &fontDictGlyphs) {
    hb_blob_t *b = Hb.hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
    unsigned len = 0;
    const auto *d = reinterpret_cast<const unsigned char *>(Hb.hb_blob_get_data(b, &len));
    std::vector<std::uint16_t> cids;
    bool same = CffCids(d, len, cids) && CffFontDictGlyphs(d, len, fontDictGlyphs);
    for (std::size_t g = 0; g < cids.size() && same; ++g)
        same = cids[g] == g;
    Hb.hb_blob_destroy(b);
    return same;
}

} // namespace

bool FontFaceLoad(FontFace &f, const std::string &path, unsigned index) {
    f = FontFace{};
    if (!HbLoaded()) return false;
    f.blob = Hb.hb_blob_create_from_file_or_fail(path.c_str());
    if (!f.blob) return false;
    f.face = Hb.hb_face_create(f.blob, index);
    f.cff = HasTable(f.face, HB_TAG('C', 'F', 'F', ' '));
    f.cidKeyed = f.cff && CffCidsAreGlyphs(f.face, f.fontDictGlyphs);
    if (Hb.hb_face_get_glyph_count(f.face) == 0 ||
        !(f.cff || (HasTable(f.face, HB_TAG('g', 'l', 'y', 'f')) &&
                    HasTable(f.face, HB_TAG('l', 'o', 'c', 'a'))))) {
        FontFaceFree(f);
        return false;
    }
    f.font = Hb.hb_font_create(f.face);
    f.unitsPerEm = static_cast<std::uint16_t>(Hb.hb_face_get_upem(f.face));
    hb_blob_t *head = Hb.hb_face_reference_table(f.face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned len = 0;
    const char *h = Hb.hb_blob_get_data(head, &len);
    if (len >= 44) {
        f.xMin = Int16At(h + 36);
        f.yMin = Int16At(h + 38);
        f.xMax = Int16At(h + 40);
        f.yMax = Int16At(h + 42);
    }
    Hb.hb_blob_destroy(head);
    hb_position_t v = 0;
    Hb.hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v);
    f.ascender = static_cast<std::int16_t>(v);
    Hb.hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v);
    f.descender = static_cast<std::int16_t>(v);
    Hb.hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &v);
    f.capHeight = static_cast<std::int16_t>(v);
    f.italicAngle = Hb.hb_style_get_value(f.font, HB_STYLE_TAG_SLANT_ANGLE);
    f.weight = static_cast<int>(Hb.hb_style_get_value(f.font, HB_STYLE_TAG_WEIGHT));
    f.postScriptName = NameOf(f.face);
    return true;
}

void FontFaceFree(FontFace &f) {
    // The blob marks a loaded face, so a second call does nothing. It also keeps Hb from being
    // used when the library never opened.
    if (!f.blob) return; // nothing was loaded
    Hb.hb_font_destroy(f.font);
    Hb.hb_face_destroy(f.face);
    Hb.hb_blob_destroy(f.blob);
    f.font = nullptr;
    f.face = nullptr;
    f.blob = nullptr;
}

std::uint16_t FontFaceGlyph(const FontFace &f, char32_t c) {
    hb_codepoint_t g = 0;
    // The font is tested first, before any call through Hb. A glyph number that does not fit 16
    // bits counts as missing instead of being cut down to some other glyph.
    if (!f.font || !Hb.hb_font_get_nominal_glyph(f.font, c, &g) || g > 0xFFFF) return 0;
    return static_cast<std::uint16_t>(g);
}

int FontFaceInkLeft(const FontFace &f, std::uint16_t glyph) {
    hb_glyph_extents_t e{};
    if (!f.font || !Hb.hb_font_get_glyph_extents(f.font, glyph, &e)) return 0;
    return e.x_bearing;
}

int FontFaceAdvance(const FontFace &f, std::uint16_t glyph) {
    return f.font ? Hb.hb_font_get_glyph_h_advance(f.font, glyph) : 0;
}

namespace {

std::uint32_t U32At(const std::string &s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<unsigned char>(s[at + 3]);
}

// Where a table of the font file lies, or false.
bool FindTable(const std::string &font, const char *tag, std::size_t &at, std::size_t &length) {
    if (font.size() < 12) return false;
    const std::size_t tables = static_cast<std::size_t>(U32At(font, 4) >> 16);
    for (std::size_t t = 0; t < tables && 12 + 16 * t + 16 <= font.size(); ++t) {
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, tag) != 0) continue;
        at = U32At(font, record + 8);
        length = U32At(font, record + 12);
        return at + length <= font.size();
    }
    return false;
}

// The advances of the glyphs given, written into the file's horizontal
// metrics: a reader that spaces the text by the font's own advances finds
// the glyphs as far apart as the page sets them. A glyph past the table's
// own advances shares its last one.
void SetAdvances(std::string &font, const std::vector<std::pair<std::uint16_t, int>> &advances) {
    std::size_t hhea, hheaLength, hmtx, hmtxLength;
    if (advances.empty() || !FindTable(font, "hhea", hhea, hheaLength) || hheaLength < 36 ||
        !FindTable(font, "hmtx", hmtx, hmtxLength))
        return;
    const std::size_t metrics =
        static_cast<std::size_t>(static_cast<unsigned char>(font[hhea + 34]) << 8 |
                                 static_cast<unsigned char>(font[hhea + 35]));
    if (metrics == 0) return;
    for (const auto &[glyph, advance] : advances) {
        const std::size_t entry = hmtx + 4 * std::min<std::size_t>(glyph, metrics - 1);
        if (entry + 2 > hmtx + hmtxLength) continue;
        const auto v = static_cast<std::uint16_t>(std::clamp(advance, 0, 65535));
        font[entry] = static_cast<char>(v >> 8);
        font[entry + 1] = static_cast<char>(v & 0xFF);
    }
}

} // namespace

namespace {

// The face cut down to the glyphs (and .notdef), under their numbers in the
// whole font where retain, else packed together; count: the glyphs it has.
bool SubsetOnce(const FontFace &f, const std::vector<std::uint16_t> &glyphs, bool retain,
                std::string &out, unsigned &count) {
    hb_subset_input_t *input = Hb.hb_subset_input_create_or_fail();
    if (!input) return false;
    hb_set_t *kept = Hb.hb_subset_input_glyph_set(input);
    for (std::uint16_t g : glyphs)
        Hb.hb_set_add(kept, g);
    // CFF outlines are written out without their subroutines: working out
    // which of a large face's subroutines the glyphs kept still call took
    // half of the time of cutting down an ideographic face (3,000 glyphs of
    // Noto Sans CJK: 29 ms against 15), for a file within a per cent of the
    // same size.
    unsigned flags = retain ? HB_SUBSET_FLAGS_RETAIN_GIDS : HB_SUBSET_FLAGS_DEFAULT;
    if (f.cff) flags |= HB_SUBSET_FLAGS_DESUBROUTINIZE;
    Hb.hb_subset_input_set_flags(input, flags);
    // The page contents are shaped already: the layout tables (whose
    // closure is most of the work in a face of thousands of glyphs) and the
    // vertical metrics have no reader in a PDF.
    hb_set_t *dropped = Hb.hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "vhea", "vmtx", "VORG",
                            "kern", "DSIG", "morx", "mort", "kerx"})
        Hb.hb_set_add(dropped, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    hb_face_t *subset = Hb.hb_subset_or_fail(f.face, input);
    Hb.hb_subset_input_destroy(input);
    if (!subset) return false;
    count = Hb.hb_face_get_glyph_count(subset);
    hb_blob_t *blob = Hb.hb_face_reference_blob(subset);
    unsigned len = 0;
    const char *data = Hb.hb_blob_get_data(blob, &len);
    out.assign(data ? data : "", data ? len : 0);
    Hb.hb_blob_destroy(blob);
    Hb.hb_face_destroy(subset);
    return !out.empty();
}

} // namespace

bool FontFaceSubset(const FontFace &f, const std::vector<std::uint16_t> &glyphs,
                    const std::vector<std::pair<std::uint16_t, int>> &advances, std::string &out) {
    unsigned count = 0;
    if (f.cidKeyed && advances.empty()) {
        // The page contents name a glyph by its CID, which the subset's
        // charset keeps: its glyphs need no empty ones between them (with
        // them, an ideographic face's subset was twice as large, and as slow
        // again to make and to deflate). Its CFF table alone goes in, whose
        // glyphs every reader finds by their CIDs. Where the subset's CIDs
        // cannot be read, or lack a glyph asked for, the numbers are kept
        // after all, as they are where an advance is to be set.
        std::vector<std::uint16_t> cids;
        std::size_t at, length;
        bool ok = SubsetOnce(f, glyphs, false, out, count) && FindTable(out, "CFF ", at, length) &&
                  CffCids(reinterpret_cast<const unsigned char *>(out.data()) + at, length, cids) &&
                  std::is_sorted(cids.begin(), cids.end());
        for (std::size_t i = 0; i < glyphs.size() && ok; ++i)
            ok = std::binary_search(cids.begin(), cids.end(), glyphs[i]);
        if (ok) {
            out = out.substr(at, length);
            return true;
        }
    }
    if (!SubsetOnce(f, glyphs, true, out, count)) return false;
    SetAdvances(out, advances);
    return true;
}

bool FontFaceCutPart(const FontFace &f, const std::vector<std::uint16_t> &glyphs,
                     std::string &cff) {
    if (!f.cidKeyed) return false;
    std::vector<std::uint16_t> kept(glyphs);
    kept.insert(kept.end(), f.fontDictGlyphs.begin(), f.fontDictGlyphs.end());
    std::string out;
    std::vector<std::uint16_t> cids;
    std::size_t at, length;
    unsigned count = 0;
    bool ok = SubsetOnce(f, kept, false, out, count) && FindTable(out, "CFF ", at, length) &&
              CffCids(reinterpret_cast<const unsigned char *>(out.data()) + at, length, cids) &&
              std::is_sorted(cids.begin(), cids.end());
    for (std::size_t i = 0; i < glyphs.size() && ok; ++i)
        ok = std::binary_search(cids.begin(), cids.end(), glyphs[i]);
    if (ok) cff = out.substr(at, length);
    return ok;
}

bool FontFaceShape(const FontFace &f, const char32_t *text, std::size_t n, bool rightToLeft,
                   std::vector<ShapedGlyph> &out) {
    out.clear();
    if (!f.font || n == 0) return f.font != nullptr;
    static hb_buffer_t *buffer = nullptr; // one for the renderer's drawing thread
    if (!buffer) buffer = Hb.hb_buffer_create();
    Hb.hb_buffer_clear_contents(buffer);
    Hb.hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t *>(text),
                           static_cast<int>(n), 0, static_cast<int>(n));
    Hb.hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    Hb.hb_buffer_guess_segment_properties(buffer);
    // Marks stay in their letter's cluster; joiners and variation selectors
    // leave no glyph of their own.
    Hb.hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    Hb.hb_buffer_set_flags(
        buffer, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT |
                                               HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
    Hb.hb_shape(f.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *info = Hb.hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *pos = Hb.hb_buffer_get_glyph_positions(buffer, &count);
    out.resize(count);
    for (unsigned i = 0; i < count; ++i)
        out[i] = ShapedGlyph{
            static_cast<std::uint16_t>(info[i].codepoint > 0xFFFF ? 0 : info[i].codepoint),
            info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset};
    return true;
}

bool FontSubsetterOpened(std::string &reason) {
    if (HbLoaded()) return true;
    // reason is written only on failure; on success the caller's string stays as it was.
    reason = HbFile.reason;
    return false;
}
