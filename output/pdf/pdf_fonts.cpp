#include "output/pdf/pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/cp866.h"

namespace {

// The letter a face's width is taken from (a byte, so that it indexes the
// glyph table as every CP866 code does).
constexpr std::uint8_t WidthLetter = 'M';

std::string Hex(unsigned v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// From each code the face shows back to its character; where two
// characters share a glyph (a CFF face's codes), the first one.
std::string ToUnicodeCMap(const PdfFace &f) {
    std::vector<std::pair<std::uint16_t, char32_t>> map;
    for (int b = 0x20; b < 0x100; ++b)
        if (f.codes[b] != 0 || f.glyphs[b] != 0)
            map.emplace_back(f.codes[b], Cp866ToUnicode(static_cast<std::uint8_t>(b)));
    std::stable_sort(map.begin(), map.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    map.erase(std::unique(map.begin(), map.end(),
                          [](const auto &a, const auto &b) { return a.first == b.first; }),
              map.end());
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (std::size_t from = 0; from < map.size(); from += 100) {
        const std::size_t to = std::min(from + 100, map.size());
        s += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t i = from; i < to; ++i)
            s += "<" + Hex(map[i].first, 4) + "> <" + Hex(map[i].second, 4) + ">\n";
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// A TrueType face's CIDs are the CP866 bytes: their glyphs, two bytes each.
std::string CidToGidMap(const PdfFace &f) {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(f.glyphs[b] >> 8);
        s += static_cast<char>(f.glyphs[b] & 0xFF);
    }
    return s;
}

// A subset's name starts with six capitals of its own.
std::string SubsetTag(const PdfFace &f, int face) {
    std::uint32_t h = 2166136261u + static_cast<std::uint32_t>(face);
    for (int b = 0; b < 256; ++b)
        h = (h ^ (f.used[b] ? b + 1u : 0u)) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, h /= 26)
        tag += static_cast<char>('A' + h % 26);
    return tag + "+";
}

int Scale(const FontFace &t, int v) {
    return static_cast<int>(std::lround(v * 1000.0 / t.unitsPerEm));
}

} // namespace

bool PdfLoadFace(PdfSheetRenderer &r, int face) {
    PdfFace &f = r.faces[face];
    if (f.tried) return f.loaded;
    f.tried = true;
    f.loaded = false;
    f.anyUsed = false;
    std::fill(std::begin(f.used), std::end(f.used), false);
    if (!r.looked) {
        r.looked = true;
        FindMonospaceFaces(r.files);
    }
    const FaceFile &file = r.files[face];
    if (file.path.empty() || !FontFaceLoad(f.font, file.path, file.index)) return false;
    for (int b = 0; b < 256; ++b) {
        f.glyphs[b] =
            b < 0x20 ? 0 : FontFaceGlyph(f.font, Cp866ToUnicode(static_cast<std::uint8_t>(b)));
        f.codes[b] = f.font.cff ? f.glyphs[b] : static_cast<std::uint16_t>(b);
    }
    f.advance = double(FontFaceAdvance(f.font, f.glyphs[WidthLetter])) / f.font.unitsPerEm;
    // The letters the pages are made of must be there, one width each.
    const std::uint16_t zhe = f.glyphs[0x86]; // Ж
    f.loaded = f.advance > 0 && zhe != 0 &&
               FontFaceAdvance(f.font, zhe) == FontFaceAdvance(f.font, f.glyphs[WidthLetter]);
    if (!f.loaded) FontFaceFree(f.font);
    return f.loaded;
}

// A face that cannot be found is stood in for by the regular one.
int PdfUsableFace(PdfSheetRenderer &r, int face) {
    return PdfLoadFace(r, face) ? face : 0;
}

// A string of two-byte codes; a CR would be read as a line end.
void PdfAppendCodes(std::string &s, const PdfFace &f, const char *text, std::size_t n) {
    const std::size_t at = s.size();
    s.resize(at + 4 * n); // room for every byte escaped
    char *out = s.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t code = f.codes[static_cast<std::uint8_t>(text[i])];
        for (const int shift : {8, 0}) {
            const char c = static_cast<char>((code >> shift) & 0xFF);
            if (c == '(' || c == ')' || c == '\\' || c == '\r') {
                *out++ = '\\';
                *out++ = c == '\r' ? 'r' : c;
            } else {
                *out++ = c;
            }
        }
    }
    s.resize(static_cast<std::size_t>(out - s.data()));
}

// The fonts of one face: Type 0 font, CID font, descriptor, embedded file,
// its Unicode map and (TrueType) the CIDs' glyphs. False when the face
// cannot be cut down.
bool PdfWriteFace(PdfSheetRenderer &r, int face) {
    PdfFace &f = r.faces[face];
    const FontFace &t = f.font;
    std::vector<char32_t> chars;
    std::vector<std::pair<std::uint16_t, int>> cidWidths;
    const int width = Scale(t, FontFaceAdvance(t, f.glyphs[WidthLetter]));
    for (int b = 0x20; b < 256; ++b) {
        if (!f.used[b]) continue;
        chars.push_back(Cp866ToUnicode(static_cast<std::uint8_t>(b)));
        if (f.glyphs[b])
            cidWidths.emplace_back(f.codes[b], Scale(t, FontFaceAdvance(t, f.glyphs[b])));
    }
    std::sort(cidWidths.begin(), cidWidths.end());
    std::string widths;
    for (std::size_t i = 0; i < cidWidths.size(); ++i) {
        if (i > 0 && cidWidths[i].first == cidWidths[i - 1].first) continue;
        widths += ' ' + std::to_string(cidWidths[i].first) + " [";
        PdfAppendInt(widths, cidWidths[i].second);
        widths += ']';
    }
    std::string subset;
    if (!FontFaceSubset(t, chars, subset)) {
        r.brokenFont = r.files[face].path;
        return false;
    }
    PdfFile &file = r.file;
    // A later completion writes the face again under the same numbers, with
    // the glyphs of the pages added since; the maps stay as they were.
    if (!f.type0) {
        f.type0 = PdfReserve(file);
        f.cidFont = PdfReserve(file);
        f.descriptor = PdfReserve(file);
        f.fontFile = PdfReserve(file);
        f.toUnicode = PdfReserve(file);
        PdfStream(file, f.toUnicode, "", ToUnicodeCMap(f), true);
        if (!t.cff) {
            f.cidToGid = PdfReserve(file);
            PdfStream(file, f.cidToGid, "", CidToGidMap(f), true);
        }
    }
    const std::string name = SubsetTag(f, face) + t.postScriptName;

    PdfObject(file, f.type0,
              "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                  " /Encoding /Identity-H /DescendantFonts [" + PdfRef(f.cidFont) +
                  "] /ToUnicode " + PdfRef(f.toUnicode) + " >>");
    PdfObject(file, f.cidFont,
              std::string("<< /Type /Font /Subtype ") +
                  (t.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + name +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor " +
                  PdfRef(f.descriptor) + " /DW " + std::to_string(width) + " /W [" + widths + "]" +
                  (t.cff ? "" : " /CIDToGIDMap " + PdfRef(f.cidToGid)) + " >>");
    std::string angle;
    PdfAppendReal(angle, t.italicAngle);
    const int flags = 1 /* fixed pitch */ | 4 /* symbolic */ | ((face & EscpItalic) ? 64 : 0);
    PdfObject(file, f.descriptor,
              "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                  " /FontBBox [" + std::to_string(Scale(t, t.xMin)) + " " +
                  std::to_string(Scale(t, t.yMin)) + " " + std::to_string(Scale(t, t.xMax)) + " " +
                  std::to_string(Scale(t, t.yMax)) + "] /ItalicAngle " + angle + " /Ascent " +
                  std::to_string(Scale(t, t.ascender)) + " /Descent " +
                  std::to_string(Scale(t, t.descender)) + " /CapHeight " +
                  std::to_string(Scale(t, t.capHeight)) + " /StemV " +
                  std::to_string(t.weight >= 600 ? 140 : 80) +
                  (t.cff ? " /FontFile3 " : " /FontFile2 ") + PdfRef(f.fontFile) + " >>");
    PdfStream(file, f.fontFile,
              t.cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(subset.size()), subset,
              true);
    f.changed = false;
    return true;
}
