#include "output/pdf/pdf_sheet_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <system_error>

#include "ui/cp866.h"

namespace {

// The letter a face's width is taken from (a byte, so that it indexes the
// glyph table as every CP866 code does).
constexpr std::uint8_t WidthLetter = 'M';

// The ROM's characters are 9 dots high: capitals 7 dots, two more for
// descenders. The face is sized so that its capitals stand 6 points high and
// its box-drawing strokes still join from one line to the next at 8/72 inch.
constexpr double EmSize = 8.2;
constexpr double BaselineBelowTop = 7.0; // points from the top of the character cell
// The underline is the lowest pin of the head.
constexpr double UnderlineBelowBaseline = 0.8;
constexpr double UnderlineThickness = 0.6;

// How far the box-drawing strokes reach below a character cell.
constexpr double GlyphOverhang = 1.0;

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
    if (!r.looked) {
        r.looked = true;
        FindMonospaceFaces(r.files);
    }
    const FaceFile &file = r.files[face];
    if (file.path.empty() || !FontFaceLoad(f.font, file.path, file.index)) return false;
    for (int b = 0; b < 256; ++b)
        f.glyphs[b] =
            b < 0x20 ? 0 : FontFaceGlyph(f.font, Cp866ToUnicode(static_cast<std::uint8_t>(b)));
    f.advance = double(FontFaceAdvance(f.font, f.glyphs[WidthLetter])) / f.font.unitsPerEm;
    // The letters the pages are made of must be there, one width each.
    const std::uint16_t zhe = f.glyphs[0x86]; // Ж
    f.loaded = f.advance > 0 && zhe != 0 &&
               FontFaceAdvance(f.font, zhe) == FontFaceAdvance(f.font, f.glyphs[WidthLetter]);
    if (!f.loaded) FontFaceFree(f.font);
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

// The scale and its offsets take more places than positions do.
void PdfAppendScale(std::string &s, double v) {
    char b[32];
    const int n = std::snprintf(b, sizeof b, "%.5f", v);
    s.append(b, static_cast<std::size_t>(n));
}

std::string Hex(unsigned v, int digits) {
    char b[12];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// One-byte codes, each mapped to the CID that is its glyph's number in the
// face (the CFF way; a TrueType face maps CIDs to the same glyphs).
std::string EncodingCMap(const PdfFace &f, int face) {
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
        "/CMapName /PFBK-CP866-F" +
        std::to_string(face) +
        " def\n/CMapType 1 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    for (int from = 0x20; from < 0x100; from += 100) {
        const int to = std::min(from + 100, 0x100);
        s += std::to_string(to - from) + " begincidchar\n";
        for (int b = from; b < to; ++b)
            s += "<" + Hex(b, 2) + "> " + std::to_string(f.glyphs[b]) + "\n";
        s += "endcidchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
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

int Scale(const FontFace &t, int v) {
    return static_cast<int>(std::lround(v * 1000.0 / t.unitsPerEm));
}

// The fonts of one face: Type 0 font, CID font, descriptor, embedded file
// and encoding, with the shared Unicode map. Gives the Type 0 font's number,
// or 0.
int WriteFace(PdfSheetRenderer &r, int face, int toUnicode) {
    PdfFace &f = r.faces[face];
    const FontFace &t = f.font;
    std::vector<char32_t> chars;
    std::string widths;
    const int width = Scale(t, FontFaceAdvance(t, f.glyphs[WidthLetter]));
    for (int b = 0x20; b < 256; ++b) {
        if (f.used[b]) chars.push_back(Cp866ToUnicode(static_cast<std::uint8_t>(b)));
        if (f.used[b] && f.glyphs[b]) {
            widths += ' ' + std::to_string(f.glyphs[b]) + " [";
            PdfAppendInt(widths, Scale(t, FontFaceAdvance(t, f.glyphs[b])));
            widths += ']';
        }
    }
    std::string subset;
    if (!FontFaceSubset(t, chars, subset)) return 0;
    PdfFile &file = r.file;
    // A later completion writes the face again under the same numbers, with
    // the glyphs of the pages added since.
    if (!f.type0) {
        f.type0 = PdfReserve(file);
        f.cidFont = PdfReserve(file);
        f.descriptor = PdfReserve(file);
        f.fontFile = PdfReserve(file);
        f.encoding = PdfReserve(file);
        PdfStream(file, f.encoding,
                  "/Type /CMap /CMapName /PFBK-CP866-F" + std::to_string(face) +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
                  EncodingCMap(f, face), true);
    }
    const std::string name = SubsetTag(f, face) + t.postScriptName;
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };

    PdfObject(file, f.type0,
              "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding " +
                  ref(f.encoding) + " /DescendantFonts [" + ref(f.cidFont) + "] /ToUnicode " +
                  ref(toUnicode) + " >>");
    PdfObject(file, f.cidFont,
              std::string("<< /Type /Font /Subtype ") +
                  (t.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + name +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor " +
                  ref(f.descriptor) + " /DW " + std::to_string(width) + " /W [" + widths + "]" +
                  (t.cff ? "" : " /CIDToGIDMap /Identity") + " >>");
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
                  (t.cff ? " /FontFile3 " : " /FontFile2 ") + ref(f.fontFile) + " >>");
    PdfStream(file, f.fontFile,
              t.cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(subset.size()), subset,
              true);
    f.changed = false;
    return f.type0;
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

bool PdfRendererOpen(PdfSheetRenderer &r, int fd, bool duplex) {
    r.failed = false;
    r.pages = r.pagesComplete = 0;
    r.duplex = duplex;
    r.toUnicode = 0;
    r.looked = false;
    r.pageObjects.clear();
    r.drawn.clear();
    r.packing.clear();
    for (PdfFace &f : r.faces) {
        f.tried = f.loaded = f.changed = false;
        f.font = FontFace{};
        f.type0 = f.cidFont = f.descriptor = f.fontFile = f.encoding = 0;
    }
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
    // The side is made smaller about the middle of the page; a block taller
    // than the paper less its margins is made smaller still.
    double scale = PdfSideScale;
    if (top < bottom) {
        const double room = PdfPageHeight - 2 * PdfMinimumMargin;
        scale = std::min(scale, room / ((bottom - top) * PointsPerUnitY + GlyphOverhang));
    }
    c += "q ";
    PdfAppendScale(c, scale);
    c += " 0 0 ";
    PdfAppendScale(c, scale);
    c += ' ';
    PdfAppendScale(c, PdfPageWidth / 2 * (1 - scale));
    c += ' ';
    PdfAppendScale(c, PdfPageHeight / 2 * (1 - scale));
    c += " cm\n";
    c += "BT\n";
    int face = -1;
    double stretch = -1;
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
        if (s != stretch) {
            PdfAppendReal(c, s);
            c += " Tz\n";
            stretch = s;
        }
        c += "1 0 0 1 ";
        AppendUnits(c, run.x + std::int64_t(first) * run.pitch);
        c += ' ';
        PdfAppendReal(c, PdfPageHeight - (shift + run.y * PointsPerUnitY + BaselineBelowTop));
        c += " Tm (";
        AppendEscaped(c, text + first, end - first);
        c += ") Tj\n";
        for (std::uint32_t i = first; i < end; ++i) {
            bool &u = pf.used[static_cast<std::uint8_t>(text[i])];
            pf.changed = pf.changed || !u;
            u = true;
        }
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
    c += "Q\n";

    pg.contents = PdfReserve(r.file);
    pg.page = PdfReserve(r.file);
    pg.packedOk = false;
    ++r.pages;
    if (r.drawn.size() >= BatchPages) StartPacking(r);
    return !r.failed;
}

bool PdfRendererComplete(PdfSheetRenderer &r) {
    // The pages still drawn or being deflated go in first.
    StartPacking(r);
    WritePacked(r);
    if (r.failed) return false;
    PdfFile &file = r.file;
    if (PdfFileCompleteSize(file) > 0 && r.pages == r.pagesComplete) return true;
    bool anyFace = false;
    for (const PdfFace &f : r.faces)
        anyFace = anyFace || (f.loaded && f.anyUsed);
    if (anyFace && !r.toUnicode) {
        r.toUnicode = PdfReserve(file);
        PdfStream(file, r.toUnicode, "", ToUnicodeCMap(), true);
    }
    std::string fonts;
    for (int face = 0; face < 4; ++face) {
        PdfFace &f = r.faces[face];
        if (!f.loaded || !f.anyUsed) continue;
        if (f.changed && !WriteFace(r, face, r.toUnicode)) {
            r.failed = true;
            return false;
        }
        fonts += std::string(FaceResource[face]) + " " + std::to_string(f.type0) + " 0 R ";
    }
    PdfObject(file, r.resources, "<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>");
    std::string kids;
    for (int n : r.pageObjects)
        kids += std::to_string(n) + " 0 R ";
    PdfObject(file, r.pageTree,
              "<< /Type /Pages /Kids [" + kids + "] /Count " +
                  std::to_string(r.pageObjects.size()) + " >>");
    // Printed at actual size, or the fold leaves the middle of the sheet;
    // both sides of a sheet are turned over on the short edge.
    PdfObject(file, r.catalog,
              "<< /Type /Catalog /Pages " + std::to_string(r.pageTree) +
                  " 0 R /ViewerPreferences << /PrintScaling /None /Duplex " +
                  (r.duplex ? "/DuplexFlipShortEdge" : "/Simplex") + " >> >>");
    PdfObject(file, r.info, "<< /Producer (pfbk) /Creator (pfbk) >>");
    if (!PdfFileEnd(file, r.catalog, r.info)) r.failed = true;
    r.pagesComplete = r.pages;
    return !r.failed;
}

bool PdfRendererClose(PdfSheetRenderer &r) {
    const bool ok = PdfRendererComplete(r);
    for (PdfFace &f : r.faces)
        if (f.loaded) FontFaceFree(f.font);
    return ok;
}
