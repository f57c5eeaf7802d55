#include "output/pdf/pdf_sheet_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <system_error>

#include "output/pdf/font_files.h"
#include "ui/cp866.h"

namespace {

// The ROM's characters are 9 dots high: capitals 7 dots, two more for
// descenders. The face is sized so that its capitals stand 6 points high and
// its box-drawing strokes still join from one line to the next at 8/72 inch.
constexpr double EmSize = 8.2;
constexpr double BaselineBelowTop = 7.0; // points from the top of the character cell
// The underline is the lowest pin of the head.
constexpr double UnderlineBelowBaseline = 0.8;
constexpr double UnderlineThickness = 0.6;

constexpr double PointsPerUnitX = 72.0 / EscpUnitsPerInchX;
constexpr double PointsPerUnitY = 72.0 / EscpUnitsPerInchY;

const char *const FaceResource[4] = {"/F0", "/F1", "/F2", "/F3"};

bool IsBlank(std::uint8_t b) {
    return b == 0x20 || b == 0xFF;
}

bool LoadFace(PdfSheetRenderer &r, int face) {
    PdfFace &f = r.faces[face];
    if (f.tried) return f.loaded;
    f.tried = true;
    f.loaded = false;
    f.anyUsed = false;
    std::fill(std::begin(f.used), std::end(f.used), false);
    std::string path;
    if (!FindMonospaceFace(face & EscpBold, face & EscpItalic, path) ||
        !TrueTypeLoadFile(f.font, path))
        return false;
    for (int b = 0; b < 256; ++b)
        f.glyphs[b] =
            b < 0x20 ? 0 : TrueTypeGlyph(f.font, Cp866ToUnicode(static_cast<std::uint8_t>(b)));
    f.advance = double(TrueTypeAdvance(f.font, f.glyphs['M'])) / f.font.unitsPerEm;
    f.loaded = f.advance > 0;
    return f.loaded;
}

// A face that cannot be found is stood in for by the regular one.
int UsableFace(PdfSheetRenderer &r, int face) {
    return LoadFace(r, face) ? face : 0;
}

void AppendEscaped(std::string &s, const char *text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '(' || c == ')' || c == '\\') s += '\\';
        s += c;
    }
}

void AppendUnits(std::string &s, std::int64_t tenths) { // 1/720 inch is 0.1 point
    PdfAppendReal(s, tenths / 10.0);
}

std::string Hex(unsigned v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// One-byte codes, each its own CID: the glyph comes from the CIDToGIDMap.
std::string EncodingCMap() {
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
           "/CMapName /PFBK-CP866-H def\n/CMapType 1 def\n"
           "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
           "1 begincidrange\n<00> <FF> 0\nendcidrange\n"
           "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string ToUnicodeCMap() {
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    for (int from = 0x20; from < 0x100; from += 100) {
        const int to = std::min(from + 100, 0x100);
        s += std::to_string(to - from) + " beginbfchar\n";
        for (int b = from; b < to; ++b)
            s += "<" + Hex(b, 2) + "> <" + Hex(Cp866ToUnicode(static_cast<std::uint8_t>(b)), 4) +
                 ">\n";
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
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

int Scale(const TrueTypeFont &t, int v) {
    return static_cast<int>(std::lround(v * 1000.0 / t.unitsPerEm));
}

// The fonts of one face: Type 0 font, CID font, descriptor, embedded file,
// glyph map and Unicode map. Gives the Type 0 font's number, or 0.
int WriteFace(PdfSheetRenderer &r, int face, int encoding, int toUnicode) {
    PdfFace &f = r.faces[face];
    const TrueTypeFont &t = f.font;
    std::vector<std::uint16_t> glyphs;
    std::string map(512, '\0'), widths;
    for (int b = 0; b < 256; ++b) {
        const std::uint16_t g = f.used[b] ? f.glyphs[b] : 0;
        map[2 * b] = static_cast<char>(g >> 8);
        map[2 * b + 1] = static_cast<char>(g);
        if (f.used[b]) glyphs.push_back(g);
        if (b >= 0x20) {
            widths += ' ';
            PdfAppendInt(widths, Scale(t, TrueTypeAdvance(t, f.glyphs[b])));
        }
    }
    std::string subset;
    if (!TrueTypeSubset(t, glyphs, subset)) return 0;
    PdfFile &file = r.file;
    const int type0 = PdfReserve(file), cidFont = PdfReserve(file), descriptor = PdfReserve(file);
    const int fontFile = PdfReserve(file), gidMap = PdfReserve(file);
    const std::string name = SubsetTag(f, face) + t.postScriptName;
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };

    PdfObject(file, type0,
              "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding " + ref(encoding) +
                  " /DescendantFonts [" + ref(cidFont) + "] /ToUnicode " + ref(toUnicode) + " >>");
    PdfObject(file, cidFont,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor " +
                  ref(descriptor) + " /DW " +
                  std::to_string(Scale(t, TrueTypeAdvance(t, f.glyphs[' ']))) + " /W [32 [" +
                  widths + "]] /CIDToGIDMap " + ref(gidMap) + " >>");
    std::string angle;
    PdfAppendReal(angle, t.italicAngle / 65536.0);
    const int flags = 1 /* fixed pitch */ | 4 /* symbolic */ | ((face & EscpItalic) ? 64 : 0);
    PdfObject(file, descriptor,
              "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
                  " /FontBBox [" + std::to_string(Scale(t, t.xMin)) + " " +
                  std::to_string(Scale(t, t.yMin)) + " " + std::to_string(Scale(t, t.xMax)) + " " +
                  std::to_string(Scale(t, t.yMax)) + "] /ItalicAngle " + angle + " /Ascent " +
                  std::to_string(Scale(t, t.ascender)) + " /Descent " +
                  std::to_string(Scale(t, t.descender)) + " /CapHeight " +
                  std::to_string(Scale(t, t.capHeight)) + " /StemV " +
                  std::to_string(t.weightClass >= 600 ? 140 : 80) + " /FontFile2 " + ref(fontFile) +
                  " >>");
    PdfStream(file, fontFile, "/Length1 " + std::to_string(subset.size()), subset, true);
    PdfStream(file, gidMap, "", map, true);
    return type0;
}

// Pages are deflated a batch at a time on a few threads, while the next
// batch is drawn; they go into the file in their order all the same.
constexpr std::size_t BatchPages = 16;

unsigned PackerCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 1 : std::min(n, 4u);
}

void PackPages(std::vector<PdfPendingPage> &pages, unsigned first, unsigned step) {
    for (std::size_t i = first; i < pages.size(); i += step)
        pages[i].packedOk = PdfDeflate(pages[i].content, pages[i].packed);
}

// Waits for the batch being deflated and writes its pages.
void WritePacked(PdfSheetRenderer &r) {
    for (std::thread &t : r.packers)
        t.join();
    r.packers.clear();
    if (r.packing.empty()) return;
    for (PdfPendingPage &pg : r.packing) {
        if (pg.packedOk)
            PdfDeflatedStream(r.file, pg.contents, "", pg.packed);
        else
            PdfStream(r.file, pg.contents, "", pg.content, false);
        std::string p =
            "<< /Type /Page /Parent " + std::to_string(r.pageTree) + " 0 R /MediaBox [0 0 ";
        PdfAppendReal(p, PdfPageWidth);
        p += ' ';
        PdfAppendReal(p, PdfPageHeight);
        p += "] /Resources " + std::to_string(r.resources) + " 0 R /Contents " +
             std::to_string(pg.contents) + " 0 R >>";
        PdfObject(r.file, pg.page, p);
        r.pageObjects.push_back(pg.page);
    }
    r.packing.clear();
    PdfFileFlush(r.file); // a full disk is known at the batch it could not take
    if (r.file.failed) r.failed = true;
}

// The drawn batch goes to be deflated, once the one before it is written.
void StartPacking(PdfSheetRenderer &r) {
    WritePacked(r);
    std::swap(r.drawn, r.packing);
    const unsigned n = PackerCount();
    if (n > 1) {
        unsigned started = 0;
        try {
            for (; started < n; ++started)
                r.packers.emplace_back(PackPages, std::ref(r.packing), started, n);
        } catch (const std::system_error &) {
            // No more threads to be had: their share is deflated here.
            for (unsigned t = started; t < n; ++t)
                PackPages(r.packing, t, n);
        }
        return;
    }
    PackPages(r.packing, 0, 1);
}

} // namespace

bool PdfRendererOpen(PdfSheetRenderer &r, int fd) {
    r.failed = false;
    r.pages = 0;
    r.pageObjects.clear();
    r.drawn.clear();
    r.packing.clear();
    for (PdfFace &f : r.faces)
        f.tried = f.loaded = false;
    PdfFileBegin(r.file, fd);
    r.catalog = PdfReserve(r.file);
    r.pageTree = PdfReserve(r.file);
    r.resources = PdfReserve(r.file);
    r.info = PdfReserve(r.file);
    if (!LoadFace(r, 0)) r.failed = true;
    return !r.failed;
}

bool PdfRendererAddSheet(PdfSheetRenderer &r, const EscpSheet &sheet) {
    if (r.failed) return false;
    // The block of lines stands in the middle of the page, top to bottom.
    std::int32_t top = EscpPaperLength, bottom = 0;
    for (const EscpRun &run : sheet.runs) {
        top = std::min(top, run.y);
        bottom = std::max(bottom, run.y + EscpCharHeight);
    }
    const double shift =
        top < bottom ? (PdfPageHeight - (bottom - top) * PointsPerUnitY) / 2 - top * PointsPerUnitY
                     : 0;

    r.drawn.emplace_back();
    PdfPendingPage &pg = r.drawn.back();
    std::string &c = pg.content;
    c += "BT\n";
    int face = -1;
    double scale = -1;
    for (const EscpRun &run : sheet.runs) {
        const char *text = sheet.text.data() + run.start;
        std::uint32_t first = 0, end = run.length;
        while (first < end && IsBlank(static_cast<std::uint8_t>(text[first])))
            ++first;
        while (end > first && IsBlank(static_cast<std::uint8_t>(text[end - 1])))
            --end;
        if (first == end) continue;
        const int f = UsableFace(r, run.attributes & (EscpBold | EscpItalic));
        PdfFace &pf = r.faces[f];
        if (f != face) {
            c += FaceResource[f];
            c += ' ';
            PdfAppendReal(c, EmSize);
            c += " Tf\n";
            face = f;
        }
        // Scaled across so that one character takes exactly the pitch.
        const double s = run.pitch * PointsPerUnitX / (pf.advance * EmSize) * 100;
        if (s != scale) {
            PdfAppendReal(c, s);
            c += " Tz\n";
            scale = s;
        }
        c += "1 0 0 1 ";
        AppendUnits(c, run.x + std::int64_t(first) * run.pitch);
        c += ' ';
        PdfAppendReal(c, PdfPageHeight - (shift + run.y * PointsPerUnitY + BaselineBelowTop));
        c += " Tm (";
        AppendEscaped(c, text + first, end - first);
        c += ") Tj\n";
        for (std::uint32_t i = first; i < end; ++i)
            pf.used[static_cast<std::uint8_t>(text[i])] = true;
        pf.anyUsed = true;
    }
    c += "ET\n";
    bool underlines = false;
    for (const EscpRun &run : sheet.runs) {
        if (!(run.attributes & EscpUnderline)) continue;
        AppendUnits(c, run.x);
        c += ' ';
        PdfAppendReal(c, PdfPageHeight - (shift + run.y * PointsPerUnitY + BaselineBelowTop +
                                          UnderlineBelowBaseline + UnderlineThickness));
        c += ' ';
        AppendUnits(c, std::int64_t(run.length) * run.pitch);
        c += ' ';
        PdfAppendReal(c, UnderlineThickness);
        c += " re\n";
        underlines = true;
    }
    if (underlines) c += "f\n";

    pg.contents = PdfReserve(r.file);
    pg.page = PdfReserve(r.file);
    pg.packedOk = false;
    ++r.pages;
    if (r.drawn.size() >= BatchPages) StartPacking(r);
    return !r.failed;
}

bool PdfRendererClose(PdfSheetRenderer &r) {
    StartPacking(r);
    WritePacked(r);
    if (r.failed) return false;
    PdfFile &file = r.file;
    std::string fonts;
    bool anyFace = false;
    for (const PdfFace &f : r.faces)
        anyFace = anyFace || (f.loaded && f.anyUsed);
    if (anyFace) {
        const int encoding = PdfReserve(file), toUnicode = PdfReserve(file);
        PdfStream(file, encoding,
                  "/Type /CMap /CMapName /PFBK-CP866-H /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) "
                  "/Supplement 0 >>",
                  EncodingCMap(), true);
        PdfStream(file, toUnicode, "", ToUnicodeCMap(), true);
        for (int face = 0; face < 4; ++face) {
            if (!r.faces[face].loaded || !r.faces[face].anyUsed) continue;
            const int n = WriteFace(r, face, encoding, toUnicode);
            if (!n) {
                r.failed = true;
                return false;
            }
            fonts += std::string(FaceResource[face]) + " " + std::to_string(n) + " 0 R ";
        }
    }
    PdfObject(file, r.resources, "<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>");
    std::string kids;
    for (int n : r.pageObjects)
        kids += std::to_string(n) + " 0 R ";
    PdfObject(file, r.pageTree,
              "<< /Type /Pages /Kids [" + kids + "] /Count " +
                  std::to_string(r.pageObjects.size()) + " >>");
    PdfObject(file, r.catalog,
              "<< /Type /Catalog /Pages " + std::to_string(r.pageTree) + " 0 R >>");
    PdfObject(file, r.info, "<< /Producer (pfbk) /Creator (pfbk) >>");
    if (!PdfFileEnd(file, r.catalog, r.info)) r.failed = true;
    return !r.failed;
}
