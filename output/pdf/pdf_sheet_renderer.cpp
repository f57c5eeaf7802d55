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
int UsableFace(PdfSheetRenderer &r, int face) {
    return LoadFace(r, face) ? face : 0;
}

// A string of two-byte codes; a CR would be read as a line end.
void AppendCodes(std::string &s, const PdfFace &f, const char *text, std::size_t n) {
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

std::string Ref(int n) {
    return std::to_string(n) + " 0 R";
}

// The fonts of one face: Type 0 font, CID font, descriptor, embedded file,
// its Unicode map and (TrueType) the CIDs' glyphs. False when the face
// cannot be cut down.
bool WriteFace(PdfSheetRenderer &r, int face) {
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
                  " /Encoding /Identity-H /DescendantFonts [" + Ref(f.cidFont) + "] /ToUnicode " +
                  Ref(f.toUnicode) + " >>");
    PdfObject(file, f.cidFont,
              std::string("<< /Type /Font /Subtype ") +
                  (t.cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + name +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                  "/FontDescriptor " +
                  Ref(f.descriptor) + " /DW " + std::to_string(width) + " /W [" + widths + "]" +
                  (t.cff ? "" : " /CIDToGIDMap " + Ref(f.cidToGid)) + " >>");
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
                  (t.cff ? " /FontFile3 " : " /FontFile2 ") + Ref(f.fontFile) + " >>");
    PdfStream(file, f.fontFile,
              t.cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(subset.size()), subset,
              true);
    f.changed = false;
    return true;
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

// A page object, with its content (0: a blank page).
void WritePage(PdfSheetRenderer &r, int page, int contents) {
    std::string p = "<< /Type /Page /Parent " + Ref(r.pageTree) + " /MediaBox [0 0 ";
    PdfAppendReal(p, r.width);
    p += ' ';
    PdfAppendReal(p, r.height);
    p += "] /Resources " + Ref(r.resources);
    if (contents) p += " /Contents " + Ref(contents);
    p += " >>";
    PdfObject(r.file, page, p);
    r.pageObjects.push_back(page);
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
        WritePage(r, pg.page, pg.contents);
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

// --- Laying the two pages of a side out --------------------------------------

// A page is given at least the width of the design's line, 100 condensed
// columns, so that a side of short lines is drawn at the size of the rest.
constexpr std::int32_t StandardPageWidth = 100 * EscpCondensedPitch;
// Room left for glyphs that reach a little past their cell.
constexpr double InkSlack = 1.0;

// Characters of one run that lie on one page, placed from the page's own
// column 0.
struct PagePart {
    int page; // 0 left, 1 right
    std::int32_t x, y;
    std::uint16_t pitch;
    std::uint8_t attributes;
    std::uint32_t start, length;
};

// Where a line's right page begins: where the print run marked its left
// page's end, else at the fold, where the printer puts it.
// The halves are looked up by line in a copy sorted by line.
std::int32_t HalfEnd(const std::vector<EscpHalfEnd> &halves, std::int32_t y) {
    const auto at = std::lower_bound(halves.begin(), halves.end(), y,
                                     [](const EscpHalfEnd &h, std::int32_t v) { return h.y < v; });
    return at != halves.end() && at->y == y ? at->x : EscpPaperWidth / 2;
}

void SplitIntoPages(const EscpSheet &sheet, std::vector<PagePart> &parts) {
    parts.clear();
    static std::vector<EscpHalfEnd> halves;
    halves = sheet.halves;
    std::stable_sort(halves.begin(), halves.end(),
                     [](const EscpHalfEnd &a, const EscpHalfEnd &b) { return a.y < b.y; });
    std::int32_t lastY = -1, split = 0;
    for (const EscpRun &run : sheet.runs) {
        if (run.y != lastY) {
            split = HalfEnd(halves, run.y);
            lastY = run.y;
        }
        // Characters starting left of the split belong to the left page.
        std::int64_t left = run.x >= split ? 0 : (split - run.x + run.pitch - 1) / run.pitch;
        left = std::min<std::int64_t>(left, run.length);
        const std::uint32_t n = static_cast<std::uint32_t>(left);
        if (n > 0)
            parts.push_back(PagePart{0, std::max(0, run.x - EscpPaperOffset), run.y, run.pitch,
                                     run.attributes, run.start, n});
        if (n < run.length)
            parts.push_back(PagePart{1, run.x + static_cast<std::int32_t>(n) * run.pitch - split,
                                     run.y, run.pitch, run.attributes, run.start + n,
                                     run.length - n});
    }
}

// How far the part's ink reaches across its page: its last character that
// is not blank, or all of it under an underline.
std::int64_t InkEnd(const EscpSheet &sheet, const PagePart &part) {
    std::uint32_t end = part.length;
    if (!(part.attributes & EscpUnderline))
        while (end > 0 && IsBlank(static_cast<std::uint8_t>(sheet.text[part.start + end - 1])))
            --end;
    return end ? part.x + std::int64_t(end) * part.pitch : 0;
}

void DrawPage(PdfSheetRenderer &r, const EscpSheet &sheet, const std::vector<PagePart> &parts,
              int page, std::int32_t top, std::string &c) {
    c += "BT\n";
    int face = -1;
    double stretch = -1;
    for (const PagePart &part : parts) {
        if (part.page != page) continue;
        const char *text = sheet.text.data() + part.start;
        std::uint32_t first = 0, end = part.length;
        while (first < end && IsBlank(static_cast<std::uint8_t>(text[first])))
            ++first;
        while (end > first && IsBlank(static_cast<std::uint8_t>(text[end - 1])))
            --end;
        if (first == end) continue;
        const int f = UsableFace(r, part.attributes & (EscpBold | EscpItalic));
        PdfFace &pf = r.faces[f];
        if (f != face) {
            c += FaceResource[f];
            c += ' ';
            PdfAppendReal(c, EmSize);
            c += " Tf\n";
            face = f;
        }
        // Scaled across so that one character takes exactly the pitch.
        const double s = part.pitch * PointsPerUnitX / (pf.advance * EmSize) * 100;
        if (s != stretch) {
            PdfAppendReal(c, s);
            c += " Tz\n";
            stretch = s;
        }
        c += "1 0 0 1 ";
        PdfAppendReal(c, (part.x + std::int64_t(first) * part.pitch) * PointsPerUnitX);
        c += ' ';
        PdfAppendReal(c, -((part.y - top) * PointsPerUnitY + BaselineBelowTop));
        c += " Tm (";
        AppendCodes(c, pf, text + first, end - first);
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
    for (const PagePart &part : parts) {
        if (part.page != page || !(part.attributes & EscpUnderline)) continue;
        PdfAppendReal(c, part.x * PointsPerUnitX);
        c += ' ';
        PdfAppendReal(c, -((part.y - top) * PointsPerUnitY + BaselineBelowTop +
                           UnderlineBelowBaseline + UnderlineThickness));
        c += ' ';
        PdfAppendReal(c, std::int64_t(part.length) * part.pitch * PointsPerUnitX);
        c += ' ';
        PdfAppendReal(c, UnderlineThickness);
        c += " re\n";
        underlines = true;
    }
    if (underlines) c += "f\n";
}

} // namespace

double PdfSheetWidth(PaperSize paper) {
    return paper == PaperSize::Letter ? 792 : 841.89;
}

double PdfSheetHeight(PaperSize paper) {
    return paper == PaperSize::Letter ? 612 : 595.28;
}

bool PdfRendererOpen(PdfSheetRenderer &r, int fd, const PdfLayout &layout) {
    r.failed = false;
    r.pages = r.pagesComplete = 0;
    r.layout = layout;
    r.width = PdfSheetWidth(layout.paper);
    r.height = PdfSheetHeight(layout.paper);
    r.widest = StandardPageWidth;
    r.looked = false;
    r.brokenFont.clear();
    r.pageObjects.clear();
    r.drawn.clear();
    r.packing.clear();
    for (PdfFace &f : r.faces) {
        f.tried = f.loaded = f.changed = false;
        f.font = FontFace{};
        f.type0 = f.cidFont = f.descriptor = f.fontFile = f.toUnicode = f.cidToGid = 0;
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
    static std::vector<PagePart> parts; // kept, so that a side costs no allocation
    SplitIntoPages(sheet, parts);
    std::int32_t top = EscpPaperLength, bottom = 0;
    // Once a side has needed a smaller scale, the sides after it keep it,
    // so that a booklet's pages do not change size with their lines.
    std::int64_t &widest = r.widest;
    bool has[2] = {false, false};
    for (const EscpRun &run : sheet.runs) {
        top = std::min(top, run.y);
        bottom = std::max(bottom, run.y + EscpCharHeight);
    }
    for (const PagePart &part : parts) {
        widest = std::max(widest, InkEnd(sheet, part));
        has[part.page] = true;
    }
    // Both pages alike, as large as the printer makes them at most, so that
    // the widest line fits its half and the block of lines the paper's
    // height.
    const double room = r.width / 2 - PdfFoldMargin - PdfOuterMargin - 2 * InkSlack;
    double scale = std::min(1.0, room / (widest * PointsPerUnitX));
    if (top < bottom) {
        const double tall = (bottom - top) * PointsPerUnitY + GlyphOverhang;
        scale = std::min(scale, (r.height - 2 * PdfOuterMargin) / tall);
    } else {
        top = 0;
    }
    const double box = widest * PointsPerUnitX * scale;
    const double below =
        top < bottom ? (r.height - ((bottom - top) * PointsPerUnitY + GlyphOverhang) * scale) / 2
                     : 0;
    const double pageLeft[2] = {PdfOuterMargin + InkSlack + (room - box) / 2,
                                r.width / 2 + PdfFoldMargin + InkSlack + (room - box) / 2};

    r.drawn.emplace_back();
    PdfPendingPage &pg = r.drawn.back();
    std::string &c = pg.content;
    // A back side for a printer that turns the sheet on its long edge is
    // drawn upside down, so that it comes out as the short edge would have it.
    const bool turned = r.layout.duplex == DuplexMode::Long && r.pages % 2 == 1;
    if (turned) {
        c += "-1 0 0 -1 ";
        PdfAppendReal(c, r.width);
        c += ' ';
        PdfAppendReal(c, r.height);
        c += " cm\n";
    }
    for (int page = 0; page < 2; ++page) {
        if (!has[page]) continue;
        c += "q ";
        PdfAppendScale(c, scale);
        c += " 0 0 ";
        PdfAppendScale(c, scale);
        c += ' ';
        PdfAppendScale(c, pageLeft[page]);
        c += ' ';
        PdfAppendScale(c, r.height - below);
        c += " cm\n";
        DrawPage(r, sheet, parts, page, top, c);
        c += "Q\n";
    }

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
    // Whole sheets: a front side alone gets its blank back.
    if (r.pages % 2 == 1) {
        WritePage(r, PdfReserve(file), 0);
        ++r.pages;
    }
    std::string fonts;
    for (int face = 0; face < 4; ++face) {
        PdfFace &f = r.faces[face];
        if (!f.loaded || !f.anyUsed) continue;
        if (f.changed && !WriteFace(r, face)) {
            r.failed = true;
            return false;
        }
        fonts += std::string(FaceResource[face]) + " " + Ref(f.type0) + " ";
    }
    PdfObject(file, r.resources, "<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>");
    std::string kids;
    for (int n : r.pageObjects)
        kids += Ref(n) + " ";
    PdfObject(file, r.pageTree,
              "<< /Type /Pages /Kids [" + kids + "] /Count " +
                  std::to_string(r.pageObjects.size()) + " >>");
    // Printed at actual size, or the fold leaves the middle of the sheet;
    // both sides of a sheet turned as the pages are drawn for.
    const char *duplex = r.layout.duplex == DuplexMode::None   ? "/Simplex"
                         : r.layout.duplex == DuplexMode::Long ? "/DuplexFlipLongEdge"
                                                               : "/DuplexFlipShortEdge";
    PdfObject(file, r.catalog,
              "<< /Type /Catalog /Pages " + Ref(r.pageTree) +
                  " /ViewerPreferences << /PrintScaling /None /Duplex " + duplex + " >> >>");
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
