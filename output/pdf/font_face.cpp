#include "output/pdf/font_face.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include "base/dynamic_library.h"

namespace {

// HarfBuzz and what it brings (FreeType, GLib) are loaded only when a PDF is
// made: every other start of the program stays as quick as without them. The
// subsetter's library brings HarfBuzz itself along.
#define PFBK_HB_FUNCTIONS(X)                                                                       \
    X(hb_blob_create_from_file_or_fail)                                                            \
    X(hb_blob_destroy)                                                                             \
    X(hb_blob_get_data)                                                                            \
    X(hb_blob_get_length)                                                                          \
    X(hb_face_create)                                                                              \
    X(hb_face_destroy)                                                                             \
    X(hb_face_get_glyph_count)                                                                     \
    X(hb_face_get_upem)                                                                            \
    X(hb_face_reference_blob)                                                                      \
    X(hb_face_reference_table)                                                                     \
    X(hb_font_create)                                                                              \
    X(hb_font_destroy)                                                                             \
    X(hb_font_get_glyph_h_advance)                                                                 \
    X(hb_font_get_nominal_glyph)                                                                   \
    X(hb_ot_metrics_get_position_with_fallback)                                                    \
    X(hb_ot_name_get_utf8)                                                                         \
    X(hb_set_add)                                                                                  \
    X(hb_style_get_value)                                                                          \
    X(hb_subset_input_create_or_fail)                                                              \
    X(hb_subset_input_destroy)                                                                     \
    X(hb_subset_input_set_flags)                                                                   \
    X(hb_subset_input_unicode_set)                                                                 \
    X(hb_subset_or_fail)

struct HbLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_HB_FUNCTIONS)
};

HbLibrary Hb;
DynamicLibrary HbFile{"libharfbuzz-subset.so.0", "HarfBuzz", 0, {}};
#define PFBK_HB_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Hb, name)
const DynamicSymbol HbSymbols[] = {PFBK_HB_FUNCTIONS(PFBK_HB_SYMBOL)};
#undef PFBK_HB_SYMBOL

bool HbLoaded() {
    return DynamicLibraryLoad(HbFile, HbSymbols);
}

std::int16_t Int16At(const char *p) {
    return static_cast<std::int16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                     static_cast<unsigned char>(p[1]));
}

bool HasTable(hb_face_t *face, hb_tag_t tag) {
    hb_blob_t *b = Hb.hb_face_reference_table(face, tag);
    const bool has = Hb.hb_blob_get_length(b) > 0;
    Hb.hb_blob_destroy(b);
    return has;
}

// A PDF name holds no blanks or delimiters.
std::string NameOf(hb_face_t *face) {
    char buf[128];
    unsigned len = sizeof buf;
    std::string name;
    if (Hb.hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len,
                               buf) > 0)
        name = buf;
    std::string clean;
    for (char c : name)
        if (c > 0x20 && c < 0x7F && std::string("()<>[]{}/%#").find(c) == std::string::npos)
            clean += c;
    return clean.empty() ? "Monospace" : clean;
}

} // namespace

bool FontFaceLoad(FontFace &f, const std::string &path, unsigned index) {
    f = FontFace{};
    if (!HbLoaded()) return false;
    f.blob = Hb.hb_blob_create_from_file_or_fail(path.c_str());
    if (!f.blob) return false;
    f.face = Hb.hb_face_create(f.blob, index);
    f.cff = HasTable(f.face, HB_TAG('C', 'F', 'F', ' '));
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
    if (!f.font || !Hb.hb_font_get_nominal_glyph(f.font, c, &g) || g > 0xFFFF) return 0;
    return static_cast<std::uint16_t>(g);
}

int FontFaceAdvance(const FontFace &f, std::uint16_t glyph) {
    return f.font ? Hb.hb_font_get_glyph_h_advance(f.font, glyph) : 0;
}

bool FontFaceSubset(const FontFace &f, const std::vector<char32_t> &chars, std::string &out) {
    hb_subset_input_t *input = Hb.hb_subset_input_create_or_fail();
    if (!input) return false;
    hb_set_t *unicodes = Hb.hb_subset_input_unicode_set(input);
    for (char32_t c : chars)
        Hb.hb_set_add(unicodes, c);
    // The page contents name glyphs by their numbers in the whole font.
    Hb.hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t *subset = Hb.hb_subset_or_fail(f.face, input);
    Hb.hb_subset_input_destroy(input);
    if (!subset) return false;
    hb_blob_t *blob = Hb.hb_face_reference_blob(subset);
    unsigned len = 0;
    const char *data = Hb.hb_blob_get_data(blob, &len);
    out.assign(data ? data : "", data ? len : 0);
    Hb.hb_blob_destroy(blob);
    Hb.hb_face_destroy(subset);
    return !out.empty();
}

bool FontSubsetterOpened(std::string &reason) {
    if (HbLoaded()) return true;
    reason = HbFile.reason;
    return false;
}
