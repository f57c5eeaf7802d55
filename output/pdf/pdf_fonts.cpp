#include "output/pdf/pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "base/rounding.h"
#include "output/pdf/cff_table.h"

namespace {

// The letter the cell face's width is taken from.
constexpr char32_t WidthLetter = U'M';

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string &s, unsigned v, int digits) {
    for (int d = digits - 1; d >= 0; --d)
        s += HexDigits[(v >> (4 * d)) & 0xF];
}

int Thousandths(const FontFace &t, int v) {
    return static_cast<int>(RoundToLong(v * 1000.0 / t.unitsPerEm));
}

// A PDF name holds no blanks or delimiters; the tag makes it a subset's.
std::string SubsetName(const PdfFont &f, std::size_t number) {
    std::uint32_t h = 2166136261u + static_cast<std::uint32_t>(number);
    for (std::uint16_t g : f.glyphs)
        h = (h ^ g) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i, h /= 26)
        tag += static_cast<char>('A' + h % 26);
    return tag + "+" + f.face.postScriptName;
}

bool LoadFont(PdfFont &f, const FaceFile &file, bool cellFace) {
    f = PdfFont{};
    f.file = file;
    f.cellFace = cellFace;
    if (!FontFaceLoad(f.face, file.path, file.index)) return false;
    f.oneByte = cellFace && !f.face.cff;
    f.byGlyph = f.face.cff;
    f.indexOf.Reset(65536);
    return true;
}

// The CID (and the code) of use n in a font whose codes start at use from.
unsigned CidOf(const PdfFont &f, std::size_t n, std::size_t from) {
    return f.byGlyph ? f.glyphs[n] : static_cast<unsigned>(n - from);
}

// The text in UTF-16BE, for a ToUnicode map.
void AppendUtf16Hex(std::string &s, const std::u32string &text) {
    for (char32_t c : text) {
        if (c >= 0x10000) {
            c -= 0x10000;
            AppendHex(s, 0xD800 + (c >> 10), 4);
            AppendHex(s, 0xDC00 + (c & 0x3FF), 4);
        } else {
            AppendHex(s, c, 4);
        }
    }
}

// From each code of one Type 0 font back to its text: codes of one byte for
// the cell face (numbers of use from `from`), the glyphs' own numbers in two
// bytes for the others.
std::string ToUnicodeCMap(const PdfFont &f, std::size_t from, std::size_t to) {
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
    s += f.oneByte ? "<00> <FF>\n" : "<0000> <FFFF>\n";
    s += "endcodespacerange\n";
    std::vector<std::pair<unsigned, std::size_t>> map; // code, number of use
    for (std::size_t n = from; n < to; ++n)
        if (!f.texts[n].empty()) map.emplace_back(CidOf(f, n, from), n);
    std::sort(map.begin(), map.end());
    map.erase(std::unique(map.begin(), map.end(),
                          [](const auto &a, const auto &b) { return a.first == b.first; }),
              map.end());
    for (std::size_t at = 0; at < map.size(); at += 100) {
        const std::size_t end = std::min(at + 100, map.size());
        s += std::to_string(end - at) + " beginbfchar\n";
        for (std::size_t i = at; i < end; ++i) {
            s += '<';
            AppendHex(s, map[i].first, f.oneByte ? 2 : 4);
            s += "> <";
            AppendUtf16Hex(s, f.texts[map[i].second]);
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// The one-byte codes: each code is its CID.
std::string CodeCMap() {
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
           "/CMapName /Pfbk-OneByte def\n/CMapType 1 def\n1 begincodespacerange\n<00> <FF>\n"
           "endcodespacerange\n1 begincidrange\n<00> <FF> 0\nendcidrange\nendcmap\n"
           "CMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A font's CIDs (its codes) to the glyphs they show, two bytes each.
std::string CidToGidMap(const PdfFont &f, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t n = from; n < to; ++n) {
        s += static_cast<char>(f.glyphs[n] >> 8);
        s += static_cast<char>(f.glyphs[n] & 0xFF);
    }
    return s;
}

// The widths of the glyphs used [from, to), by CID, those of the default
// width left out.
std::string WidthArray(const PdfFont &f, std::size_t from, std::size_t to, int defaultWidth) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> w;
    for (std::size_t n = from; n < to; ++n)
        if (f.widths[n] != defaultWidth)
            w.emplace_back(static_cast<std::uint16_t>(CidOf(f, n, from)), f.widths[n]);
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end(),
                        [](const auto &a, const auto &b) { return a.first == b.first; }),
            w.end());
    std::string s;
    for (std::size_t i = 0; i < w.size();) {
        // Consecutive CIDs share one array.
        std::size_t j = i + 1;
        while (j < w.size() && w[j].first == w[j - 1].first + 1)
            ++j;
        s += std::to_string(w[i].first) + " [";
        for (std::size_t k = i; k < j; ++k) {
            if (k > i) s += ' ';
            s += std::to_string(w[k].second);
        }
        s += "] ";
        i = j;
    }
    return s;
}

// A glyph's first width on the page is its advance in the file.
std::vector<std::pair<std::uint16_t, int>> AdvancesSet(const PdfFont &f) {
    std::vector<std::pair<std::uint16_t, int>> advances;
    for (std::size_t n = 0; n < f.glyphs.size(); ++n)
        if (f.indexOf[f.glyphs[n]] == n + 1 && f.widths[n] != PdfGlyphAdvance(f, f.glyphs[n]))
            advances.emplace_back(f.glyphs[n], static_cast<int>(RoundToLong(
                                                   f.widths[n] * f.face.unitsPerEm / 1000.0)));
    return advances;
}

void CutDown(PdfSubsetAhead &a) {
    if (a.part) {
        a.ok = FontFaceCutPart(a.face, a.glyphs, a.subset);
        a.finished = true;
        return;
    }
    a.ok = FontFaceSubset(a.face, a.glyphs, a.advances, a.subset);
    // Deflated here too: an ideographic face's megabyte took as long again
    // at the completion.
    a.packedOk = a.ok && PdfDeflate(a.subset, a.packed);
    a.finished = true;
}

// The uses of part p of a cidKeyed face.
void PartUses(const PdfFont &f, std::size_t p, std::size_t &from, std::size_t &to) {
    from = p * PdfPartUses;
    to = std::min(from + PdfPartUses, f.glyphs.size());
}

// Starts cutting part p down on a thread, unless one does it already or
// has done it; false where no thread is to be had.
bool CutPartAhead(PdfFont &f, std::size_t p) {
    std::size_t from, to;
    PartUses(f, p, from, to);
    if (f.parts.size() <= p) f.parts.resize(p + 1);
    std::unique_ptr<PdfSubsetAhead> &part = f.parts[p];
    if (part && part->glyphs.size() == to - from) return true;
    part.reset(); // a stale one, most likely over by now
    auto a = std::make_unique<PdfSubsetAhead>();
    a->face = f.face;
    a->part = true;
    a->glyphs.assign(f.glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                     f.glyphs.begin() + static_cast<std::ptrdiff_t>(to));
    try {
        a->thread = std::thread(CutDown, std::ref(*a));
    } catch (const std::system_error &) {
        return false;
    }
    part = std::move(a);
    return true;
}

// A cidKeyed face cut down from its parts, each cut down on a thread where
// it is not yet (at once, the parts still to do together). False where a
// part failed or they do not join: the face is then cut down whole.
bool JoinParts(PdfFont &f, std::string &subset) {
    const std::size_t parts = (f.glyphs.size() + PdfPartUses - 1) / PdfPartUses;
    for (std::size_t p = 0; p < parts; ++p)
        CutPartAhead(f, p);
    std::vector<std::string> cut(parts);
    bool ok = true;
    for (std::size_t p = 0; p < parts; ++p) {
        std::size_t from, to;
        PartUses(f, p, from, to);
        PdfSubsetAhead *a = p < f.parts.size() ? f.parts[p].get() : nullptr;
        if (a && a->glyphs.size() == to - from) {
            if (a->thread.joinable()) a->thread.join(); // at an earlier completion
            ok = ok && a->ok;
            cut[p] = a->subset; // kept for the next completion
        } else {
            std::vector<std::uint16_t> glyphs(f.glyphs.begin() + static_cast<std::ptrdiff_t>(from),
                                              f.glyphs.begin() + static_cast<std::ptrdiff_t>(to));
            ok = ok && FontFaceCutPart(f.face, glyphs, cut[p]);
        }
    }
    return ok && CffJoin(cut, subset);
}

// The face cut down to its glyphs: taken from the thread where it cut down
// the same uses (they are only ever added to, so the same count is the same
// glyphs, texts aside, with the same widths), else done now.
// packed is its deflated bytes where the thread made them, else empty.
bool Subset(PdfFont &f, std::string &subset, std::string &packed, bool &joined) {
    joined = f.face.cidKeyed && AdvancesSet(f).empty() && JoinParts(f, subset);
    if (joined) return true;
    if (f.ahead && f.ahead->glyphs.size() == f.glyphs.size()) {
        if (f.ahead->thread.joinable()) f.ahead->thread.join();
        const bool ok = f.ahead->ok;
        subset = std::move(f.ahead->subset);
        if (f.ahead->packedOk) packed = std::move(f.ahead->packed);
        f.ahead.reset();
        return ok;
    }
    const bool ok = FontFaceSubset(f.face, f.glyphs, AdvancesSet(f), subset);
    f.ahead.reset(); // a stale one, most likely over by now
    return ok;
}

bool WriteFont(PdfFonts &fonts, std::size_t number, PdfFile &file) {
    PdfFont &f = fonts.fonts[number];
    const FontFace &t = f.face;
    std::string subset, packed;
    bool joined = false;
    if (!Subset(f, subset, packed, joined)) {
        fonts.brokenFont = f.file.path;
        return false;
    }
    if (!f.descriptor) {
        f.descriptor = PdfReserve(file);
        f.fontFile = PdfReserve(file);
        if (f.oneByte) {
            f.cmap = PdfReserve(file);
            PdfStream(file, f.cmap,
                      "/Type /CMap /CMapName /Pfbk-OneByte /CIDSystemInfo << /Registry (Adobe) "
                      "/Ordering (Identity) /Supplement 0 >>",
                      CodeCMap(), true);
        }
    }
    const std::size_t blocks = f.oneByte ? (f.glyphs.size() + 255) / 256 : 1;
    while (f.type0.size() < blocks) {
        f.type0.push_back(PdfReserve(file));
        f.cidFont.push_back(PdfReserve(file));
        f.toUnicode.push_back(PdfReserve(file));
        f.cidToGid.push_back(f.byGlyph ? 0 : PdfReserve(file));
    }
    // Named once: the fonts written earlier keep their name.
    if (f.name.empty()) f.name = SubsetName(f, number);
    const std::string &name = f.name;
    const int dw = f.cellFace ? fonts.cellWidth : 1000;
    for (std::size_t b = 0; b < blocks; ++b) {
        // A block whose glyphs were all there at the last completion keeps
        // its objects, unless a text was found since.
        const std::size_t from = f.oneByte ? b * 256 : 0;
        const std::size_t to = f.oneByte ? std::min(from + 256, f.glyphs.size()) : f.glyphs.size();
        const bool grew = to > f.glyphsWritten;
        if (grew || f.textsChanged)
            PdfStream(file, f.toUnicode[b], "", ToUnicodeCMap(f, from, to), true);
        if (!grew) continue;
        PdfObject(file, f.type0[b],
                  "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding " +
                      (f.oneByte ? PdfRef(f.cmap) : std::string("/Identity-H")) +
                      " /DescendantFonts [" + PdfRef(f.cidFont[b]) + "] /ToUnicode " +
                      PdfRef(f.toUnicode[b]) + " >>");
        if (!f.byGlyph) PdfStream(file, f.cidToGid[b], "", CidToGidMap(f, from, to), true);
        PdfObject(file, f.cidFont[b],
                  std::string("<< /Type /Font /Subtype ") +
                      (t.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                      ">> /FontDescriptor " +
                      PdfRef(f.descriptor) + " /DW " + std::to_string(dw) + " /W [" +
                      WidthArray(f, from, to, dw) + "]" +
                      (f.byGlyph ? std::string() : " /CIDToGIDMap " + PdfRef(f.cidToGid[b])) +
                      " >>");
    }
    std::string angle;
    PdfAppendReal(angle, t.italicAngle);
    const int flags = (f.cellFace ? 1 : 0) /* fixed pitch */ | 4 /* symbolic */;
    PdfObject(file, f.descriptor,
              "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                  " /FontBBox [" + std::to_string(Thousandths(t, t.xMin)) + " " +
                  std::to_string(Thousandths(t, t.yMin)) + " " +
                  std::to_string(Thousandths(t, t.xMax)) + " " +
                  std::to_string(Thousandths(t, t.yMax)) + "] /ItalicAngle " + angle + " /Ascent " +
                  std::to_string(Thousandths(t, t.ascender)) + " /Descent " +
                  std::to_string(Thousandths(t, t.descender)) + " /CapHeight " +
                  std::to_string(Thousandths(t, t.capHeight)) + " /StemV " +
                  std::to_string(t.weight >= 600 ? 140 : 80) +
                  (t.cff ? " /FontFile3 " : " /FontFile2 ") + PdfRef(f.fontFile) + " >>");
    const std::string entries = FontFaceBareCff(subset) ? "/Subtype /CIDFontType0C"
                                : t.cff                 ? "/Subtype /OpenType"
                                        : "/Length1 " + std::to_string(subset.size());
    if (!packed.empty())
        PdfDeflatedStream(file, f.fontFile, entries, packed);
    else
        PdfStream(file, f.fontFile, entries, subset, !joined);
    f.glyphsWritten = f.glyphs.size();
    f.textsChanged = false;
    return true;
}

} // namespace

namespace {

bool OpenCellFace(PdfFonts &fonts, const std::string &family, const FaceFile *given = nullptr,
                  const std::string &givenFamily = std::string()) {
    PdfFontsFree(fonts);
    FaceFile file;
    if (given) {
        file = *given;
        fonts.family = givenFamily;
    } else if (!FindMonospaceFace(family, file, fonts.family)) {
        return false;
    }
    fonts.fonts.emplace_back();
    PdfFont &f = fonts.fonts.back();
    if (!LoadFont(f, file, true)) {
        fonts.fonts.clear();
        return false;
    }
    const std::uint16_t m = FontFaceGlyph(f.face, WidthLetter);
    const int advance = FontFaceAdvance(f.face, m);
    // The letters the pages are made of must be there, one width each.
    const std::uint16_t zhe = FontFaceGlyph(f.face, U'Ж');
    if (advance <= 0 || zhe == 0 || FontFaceAdvance(f.face, zhe) != advance) {
        PdfFontsFree(fonts);
        return false;
    }
    fonts.cellWidth = Thousandths(f.face, advance);
    fonts.plain.Reset(0x10000);
    fonts.cellUse.Reset(0x10000);
    fonts.wideUse.Reset(0x10000);
    fonts.wideChar.Reset(0x10000);
    fonts.cp866Use.assign(256, 0);
    // Scaled across so that one character takes exactly the cell.
    fonts.stretch = PdfCellPoints / (fonts.cellWidth / 1000.0 * PdfEmSize) * 100;
    fonts.wideRatio = 2 * fonts.cellWidth / 1000.0;
    return true;
}

} // namespace

bool PdfFontsOpen(PdfFonts &fonts, const std::string &family, const FaceFile &found,
                  const std::string &foundFamily) {
    fonts.refused.clear();
    if (!found.path.empty() && OpenCellFace(fonts, family, &found, foundFamily)) return true;
    if (OpenCellFace(fonts, family)) return true;
    if (family.empty() || !OpenCellFace(fonts, std::string())) return false;
    fonts.refused = family;
    return true;
}

PdfFonts::~PdfFonts() {
    PdfFontsFree(*this);
}

PdfSubsetAhead::~PdfSubsetAhead() {
    if (thread.joinable()) thread.join();
}

void PdfFontsFree(PdfFonts &fonts) {
    for (PdfFont &f : fonts.fonts) {
        f.ahead.reset(); // its thread reads the face
        f.parts.clear();
        FontFaceFree(f.face);
    }
    fonts.fonts.clear();
    fonts.faceOf.clear();
    fonts.plain.clear();
    fonts.cellUse.clear();
    fonts.wideUse.clear();
    fonts.wideChar.clear();
    fonts.cp866Use.clear();
    fonts.missingPackages.clear();
    fonts.missingSaid = 0;
    fonts.noBidi = fonts.noBidiSaid = false;
    fonts.brokenFont.clear();
}

int PdfFaceFor(PdfFonts &fonts, char32_t c) {
    if (fonts.fonts.empty()) return -1;
    if (FontFaceGlyph(fonts.fonts[0].face, c)) return 0;
    if (const auto at = fonts.faceOf.find(c); at != fonts.faceOf.end()) return at->second;
    int face = -1;
    for (std::size_t i = 1; i < fonts.fonts.size() && face < 0; ++i)
        if (FontFaceGlyph(fonts.fonts[i].face, c)) face = static_cast<int>(i);
    FaceFile file;
    if (face < 0 && FindFaceFor(c, fonts.language, file)) {
        // A file already loaded that fontconfig names again lacks it after all.
        bool known = false;
        for (const PdfFont &f : fonts.fonts)
            known = known || (f.file.path == file.path && f.file.index == file.index);
        PdfFont f;
        if (!known && LoadFont(f, file, false) && FontFaceGlyph(f.face, c)) {
            fonts.fonts.push_back(std::move(f));
            face = static_cast<int>(fonts.fonts.size() - 1);
        } else if (!known) {
            FontFaceFree(f.face);
        }
    }
    if (face < 0) {
        const std::string package = FontPackageFor(c);
        bool listed = package.empty();
        for (const auto &[p, sample] : fonts.missingPackages)
            listed = listed || p == package;
        if (!listed) fonts.missingPackages.emplace_back(package, c);
    }
    fonts.faceOf.emplace(c, face);
    return face;
}

int PdfGlyphAdvance(const PdfFont &f, std::uint16_t glyph) {
    return Thousandths(f.face, FontFaceAdvance(f.face, glyph));
}

std::uint32_t PdfUseGlyph(PdfFonts &fonts, int face, std::uint16_t glyph,
                          const std::u32string &text, int width) {
    PdfFont &f = fonts.fonts[static_cast<std::size_t>(face)];
    if (width < 0) width = PdfGlyphAdvance(f, glyph);
    width = std::clamp(width, 0, 65535);
    const auto add = [&f, glyph, &text, width] {
        f.glyphs.push_back(glyph);
        f.texts.push_back(text);
        f.widths.push_back(static_cast<std::uint16_t>(width));
        return static_cast<std::uint32_t>(f.glyphs.size() - 1);
    };
    std::uint32_t &first = f.indexOf[glyph];
    if (first == 0) {
        first = add() + 1;
        return first - 1;
    }
    const std::uint32_t n = first - 1;
    if (f.byGlyph) {
        if (f.texts[n].empty() && !text.empty()) {
            f.texts[n] = text;
            f.textsChanged = true;
        }
        return n;
    }
    if (f.texts[n] == text && f.widths[n] == width) return n;
    std::u32string key(1, glyph);
    key += static_cast<char32_t>(width);
    key += text;
    const auto [at, made] = f.otherUses.emplace(key, 0);
    if (made) at->second = add();
    return at->second;
}

void PdfAppendFontName(std::string &s, const PdfFonts &fonts, int face, std::uint32_t n) {
    // The cell face's fonts are /C0, /C1...; another face's /G and its
    // place among the faces.
    const bool cell = fonts.fonts[static_cast<std::size_t>(face)].oneByte;
    s += cell ? "/C" : "/G";
    PdfAppendInt(s, cell ? static_cast<long>(n / 256) : face);
}

void PdfAppendCode(std::string &s, const PdfFont &f, std::uint32_t n) {
    const unsigned code = f.oneByte ? n % 256 : f.byGlyph ? f.glyphs[n] : n;
    for (int shift = f.oneByte ? 0 : 8; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (c == '(' || c == ')' || c == '\\' || c == '\r') {
            s += '\\';
            s += c == '\r' ? 'r' : c;
        } else {
            s += c;
        }
    }
}

void PdfCutDownAhead(PdfFonts &fonts, bool last) {
    for (PdfFont &f : fonts.fonts) {
        const std::size_t n = f.glyphs.size();
        const bool steady = last || n == f.glyphsSeen;
        f.glyphsSeen = n;
        if (f.face.cidKeyed) {
            // Its parts: each once full, the last once steady.
            for (std::size_t p = 0; p * PdfPartUses < n; ++p) {
                std::size_t from, to;
                PartUses(f, p, from, to);
                const PdfSubsetAhead *a = p < f.parts.size() ? f.parts[p].get() : nullptr;
                if ((to - from < PdfPartUses && !steady) ||
                    (a && (a->glyphs.size() == to - from || !a->finished)))
                    continue;
                if (!CutPartAhead(f, p)) break;
            }
            continue;
        }
        if (!steady || n <= f.glyphsWritten) continue;
        if (f.ahead && (f.ahead->glyphs.size() == n || !f.ahead->finished)) continue;
        auto a = std::make_unique<PdfSubsetAhead>();
        a->face = f.face;
        a->glyphs = f.glyphs;
        a->advances = AdvancesSet(f);
        if (last) {
            // Here, while the packers deflate the last pages: a thread of
            // its own would only be waited for.
            CutDown(*a);
            f.ahead = std::move(a);
            continue;
        }
        try {
            a->thread = std::thread(CutDown, std::ref(*a));
        } catch (const std::system_error &) {
            continue; // no thread to be had: the completion does it
        }
        f.ahead = std::move(a);
    }
}

bool PdfWriteFonts(PdfFonts &fonts, PdfFile &file, std::string &resources) {
    for (std::size_t i = 0; i < fonts.fonts.size(); ++i) {
        PdfFont &f = fonts.fonts[i];
        if (f.glyphs.empty()) continue;
        if ((f.glyphs.size() > f.glyphsWritten || f.textsChanged) && !WriteFont(fonts, i, file))
            return false;
        for (std::size_t b = 0; b < f.type0.size(); ++b)
            resources += (f.oneByte ? "/C" + std::to_string(b) : "/G" + std::to_string(i)) + " " +
                         PdfRef(f.type0[b]) + " ";
    }
    return true;
}
