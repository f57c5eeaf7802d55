#include "output/pdf/font_face.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

namespace {

std::int16_t Int16At(const char *p) {
    return static_cast<std::int16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                     static_cast<unsigned char>(p[1]));
}

bool HasTable(hb_face_t *face, hb_tag_t tag) {
    hb_blob_t *b = hb_face_reference_table(face, tag);
    const bool has = hb_blob_get_length(b) > 0;
    hb_blob_destroy(b);
    return has;
}

// A PDF name holds no blanks or delimiters.
std::string NameOf(hb_face_t *face) {
    char buf[128];
    unsigned len = sizeof buf;
    std::string name;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, buf) >
        0)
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
    f.blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!f.blob) return false;
    f.face = hb_face_create(f.blob, index);
    f.cff = HasTable(f.face, HB_TAG('C', 'F', 'F', ' '));
    if (hb_face_get_glyph_count(f.face) == 0 ||
        !(f.cff || (HasTable(f.face, HB_TAG('g', 'l', 'y', 'f')) &&
                    HasTable(f.face, HB_TAG('l', 'o', 'c', 'a'))))) {
        FontFaceFree(f);
        return false;
    }
    f.font = hb_font_create(f.face);
    f.unitsPerEm = static_cast<std::uint16_t>(hb_face_get_upem(f.face));
    hb_blob_t *head = hb_face_reference_table(f.face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned len = 0;
    const char *h = hb_blob_get_data(head, &len);
    if (len >= 44) {
        f.xMin = Int16At(h + 36);
        f.yMin = Int16At(h + 38);
        f.xMax = Int16At(h + 40);
        f.yMax = Int16At(h + 42);
    }
    hb_blob_destroy(head);
    hb_position_t v = 0;
    hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v);
    f.ascender = static_cast<std::int16_t>(v);
    hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v);
    f.descender = static_cast<std::int16_t>(v);
    hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &v);
    f.capHeight = static_cast<std::int16_t>(v);
    f.italicAngle = hb_style_get_value(f.font, HB_STYLE_TAG_SLANT_ANGLE);
    f.weight = static_cast<int>(hb_style_get_value(f.font, HB_STYLE_TAG_WEIGHT));
    f.postScriptName = NameOf(f.face);
    return true;
}

void FontFaceFree(FontFace &f) {
    hb_font_destroy(f.font);
    hb_face_destroy(f.face);
    hb_blob_destroy(f.blob);
    f.font = nullptr;
    f.face = nullptr;
    f.blob = nullptr;
}

std::uint16_t FontFaceGlyph(const FontFace &f, char32_t c) {
    hb_codepoint_t g = 0;
    if (!f.font || !hb_font_get_nominal_glyph(f.font, c, &g) || g > 0xFFFF) return 0;
    return static_cast<std::uint16_t>(g);
}

int FontFaceAdvance(const FontFace &f, std::uint16_t glyph) {
    return f.font ? hb_font_get_glyph_h_advance(f.font, glyph) : 0;
}

bool FontFaceSubset(const FontFace &f, const std::vector<char32_t> &chars, std::string &out) {
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input) return false;
    hb_set_t *unicodes = hb_subset_input_unicode_set(input);
    for (char32_t c : chars)
        hb_set_add(unicodes, c);
    // The page contents name glyphs by their numbers in the whole font.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t *subset = hb_subset_or_fail(f.face, input);
    hb_subset_input_destroy(input);
    if (!subset) return false;
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned len = 0;
    const char *data = hb_blob_get_data(blob, &len);
    out.assign(data ? data : "", data ? len : 0);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return !out.empty();
}
