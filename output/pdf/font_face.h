// A face of the PDF's typeface, read and cut down by HarfBuzz: the glyph of
// a character, the metrics a font descriptor needs, and a subset that keeps
// only the glyphs used, under their own numbers. TrueType (glyf) and CFF
// outlines both work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

struct FontFace {
    hb_blob_t *blob;
    hb_face_t *face;
    hb_font_t *font;
    std::uint16_t unitsPerEm;
    std::int16_t xMin, yMin, xMax, yMax;
    std::int16_t ascender, descender, capHeight;
    double italicAngle; // degrees, negative leaning right
    int weight;         // 400 regular, 700 bold
    bool cff;           // CFF outlines: embedded as OpenType
    bool cidKeyed;      // CFF outlines named by CIDs that are their numbers, which a subset keeps
    std::vector<std::uint16_t> fontDictGlyphs; // of a cidKeyed face: the first of each font DICT
    std::string postScriptName;
};

// A glyph as shaping places it, in font units.
struct ShapedGlyph {
    std::uint16_t glyph;
    std::uint32_t cluster; // the index of the first character it stands for
    std::int32_t xAdvance, xOffset, yOffset;
};

// Reads face index of the file; false when it is no font HarfBuzz can read
// or it has no outlines of either kind.
bool FontFaceLoad(FontFace &f, const std::string &path, unsigned index);
// Whether HarfBuzz's subsetter (libharfbuzz-subset.so.0, opened when first
// asked) is there; reason says why not when it is not.
bool FontSubsetterOpened(std::string &reason);
void FontFaceFree(FontFace &f);
// The glyph of a Unicode character, 0 (.notdef) when the font has none.
std::uint16_t FontFaceGlyph(const FontFace &f, char32_t c);
// Where a glyph's ink starts right of its origin, in font units.
int FontFaceInkLeft(const FontFace &f, std::uint16_t glyph);
// Advance width of a glyph in font units.
int FontFaceAdvance(const FontFace &f, std::uint16_t glyph);
// Of a cidKeyed face: its CFF table cut down to these glyphs and the first
// of each of its font DICTs, a part for CffJoin. False when it fails.
bool FontFaceCutPart(const FontFace &f, const std::vector<std::uint16_t> &glyphs, std::string &cff);
// Whether a subset is a CFF table alone (a CIDFontType0C font program), not
// an OpenType file.
inline bool FontFaceBareCff(const std::string &subset) {
    return subset.size() >= 4 && subset[0] == 1 && subset.compare(0, 4, "OTTO") != 0;
}
// Shapes n characters (in their logical order, one direction) with the
// face's own rules (joining, reordering, marks): the glyphs in visual order,
// left to right. False when no face is loaded.
bool FontFaceShape(const FontFace &f, const char32_t *text, std::size_t n, bool rightToLeft,
                   std::vector<ShapedGlyph> &out);
// A font file holding only these glyphs (and .notdef), every glyph under its
// number in the whole font, each of the advances given (by glyph) set in
// it. A CID-keyed CFF face whose CIDs are its glyphs' numbers, with no
// advances to set, gives its CFF table alone, the glyphs packed together
// under their CIDs (FontFaceBareCff). False when it fails.
bool FontFaceSubset(const FontFace &f, const std::vector<std::uint16_t> &glyphs,
                    const std::vector<std::pair<std::uint16_t, int>> &advances, std::string &out);
