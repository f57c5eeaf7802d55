// Just enough of a TrueType font for embedding it in a PDF: the glyph of a
// character, the metrics a font descriptor needs, and a subset of the font
// that keeps only the glyphs used (glyph numbers unchanged).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TrueTypeFont {
    std::string data; // the whole font file
    std::uint16_t unitsPerEm;
    std::int16_t xMin, yMin, xMax, yMax;
    std::int16_t ascender, descender, capHeight;
    std::int32_t italicAngle; // 16.16 fixed
    std::uint16_t weightClass;
    std::uint16_t glyphCount;
    bool longLoca;
    std::string postScriptName;
    // Table positions in data.
    std::uint32_t cmapAt, cmapSize, locaAt, locaSize, glyfAt, glyfSize, hmtxAt, hmtxSize;
    std::uint16_t hMetricCount;
};

// Reads a TrueType (glyf-outline) font; false for anything else or a file
// whose tables do not hold together.
bool TrueTypeLoad(TrueTypeFont &f, std::string fileData);
bool TrueTypeLoadFile(TrueTypeFont &f, const std::string &path);
// The glyph of a Unicode character, 0 (.notdef) when the font has none.
std::uint16_t TrueTypeGlyph(const TrueTypeFont &f, char32_t c);
// Advance width of a glyph in font units.
std::uint16_t TrueTypeAdvance(const TrueTypeFont &f, std::uint16_t glyph);
// A font file holding only the given glyphs (and .notdef and the parts of
// composite glyphs); other glyphs are empty. False on a malformed font.
bool TrueTypeSubset(const TrueTypeFont &f, const std::vector<std::uint16_t> &glyphs,
                    std::string &out);
