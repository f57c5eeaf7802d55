#include "output/page_view_type.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/cp866.h"
#include "base/dynamic_library.h"
#include "base/rounding.h"
#include "base/utf8.h"
#include "output/pdf/font_files.h"
#include "output/pdf/line_layout.h"
#include "output/pdf/pdf_fonts.h"

namespace {

#define PFBK_FT_FUNCTIONS(X)                                                                       \
    X(FT_Done_Face)                                                                                \
    X(FT_Init_FreeType)                                                                            \
    X(FT_New_Face)                                                                                 \
    X(FT_Set_Pixel_Sizes)                                                                          \
    X(FT_Get_Char_Index)                                                                           \
    X(FT_Load_Glyph)                                                                               \
    X(FT_Render_Glyph)

struct FtLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_FT_FUNCTIONS)
};

FtLibrary Ft;
DynamicLibrary FtFile{"libfreetype.so.6", "FreeType", 0, {}};
#define PFBK_FT_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Ft, name)
const DynamicSymbol FtSymbols[] = {PFBK_FT_FUNCTIONS(PFBK_FT_SYMBOL)};
#undef PFBK_FT_SYMBOL

// What the fonts are once looked for: 1 there, -1 not to be had.
int state = 0;
std::string whyNot;
std::string family;   // asked for: "" the default
std::string language; // the text's, for the ideographs' forms
bool failureTold = false;
bool failureToTell = false;
FT_Library library = nullptr;
FT_Face mono = nullptr;
double advanceEm = 0.6; // the monospaced face's advance, in ems

// Faces found for characters the monospaced one lacks, by file and index,
// and the face each such character was found in (nullptr: none has it).
std::unordered_map<std::string, FT_Face> fallbackFaces;
std::vector<FT_Face> fallbackOrder;
std::unordered_map<char32_t, FT_Face> faceOf;

struct Glyph {
    bool found;
    std::vector<std::uint8_t> alpha;
    GlyphCoverage coverage;
};
std::unordered_map<std::uint64_t, Glyph> glyphs;
// Glyphs kept: the characters of many pages at two sizes.
constexpr std::size_t KeptGlyphs = 8192;
constexpr int SmallestEm = 4;

bool Open() {
    if (state != 0) return state > 0;
    state = -1;
    if (!DynamicLibraryLoad(FtFile, FtSymbols)) {
        whyNot = FtFile.reason + " (пакет libfreetype6)";
        return false;
    }
    if (!library && Ft.FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        whyNot = "FreeType не запускается";
        return false;
    }
    // The PDF's own family, as the print choices name it.
    FaceFile face;
    std::string found;
    if (!FindMonospaceFace(family, face, found)) {
        std::string fc;
        whyNot =
            FontconfigOpened(fc) ? "нет моноширинного шрифта с кириллицей (fonts-dejavu-core)" : fc;
        return false;
    }
    if (Ft.FT_New_Face(library, face.path.c_str(), face.index, &mono) != 0) {
        mono = nullptr;
        whyNot = "шрифт " + face.path + " не читается";
        return false;
    }
    if (mono->units_per_EM > 0 && Ft.FT_Set_Pixel_Sizes(mono, 0, 64) == 0 &&
        Ft.FT_Load_Glyph(mono, Ft.FT_Get_Char_Index(mono, '0'), FT_LOAD_NO_HINTING) == 0)
        advanceEm = mono->glyph->advance.x / 64.0 / 64.0;
    state = 1;
    return true;
}

FT_Face FallbackFor(char32_t cp) {
    const auto known = faceOf.find(cp);
    if (known != faceOf.end()) return known->second;
    FT_Face face = nullptr;
    // A face already open that has it saves asking fontconfig: a page of
    // ideographs asks once.
    for (FT_Face f : fallbackOrder)
        if (Ft.FT_Get_Char_Index(f, cp) != 0) {
            face = f;
            break;
        }
    FaceFile file;
    if (!face && FindFaceFor(cp, language, file)) {
        const std::string key = file.path + "#" + std::to_string(file.index);
        const auto open = fallbackFaces.find(key);
        if (open != fallbackFaces.end()) {
            face = open->second;
        } else if (Ft.FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
            fallbackFaces.emplace(key, face);
        } else {
            face = nullptr;
        }
        // Open before another text's language chose another order.
        if (face &&
            std::find(fallbackOrder.begin(), fallbackOrder.end(), face) == fallbackOrder.end())
            fallbackOrder.push_back(face);
        if (face && Ft.FT_Get_Char_Index(face, cp) == 0) face = nullptr;
    }
    faceOf.emplace(cp, face);
    return face;
}

bool Fit(double cellWidth, double lineHeight, int &emPixels, int &baseline) {
    if (!Open()) {
        failureToTell = !failureTold;
        return false;
    }
    // As large as the cell's width allows, and no larger than the line
    // gives room for (the descenders of one line may touch the capitals of
    // the next, as in print set solid).
    const double em = std::min(cellWidth / advanceEm, lineHeight * 1.2);
    emPixels = static_cast<int>(std::floor(em));
    if (emPixels < SmallestEm) return false;
    // The capitals centred in the line.
    baseline = static_cast<int>(RoundToLong((lineHeight + 0.73 * emPixels) / 2));
    return true;
}

struct HeavierTable {
    std::uint8_t level[256];
    HeavierTable() {
        // 255 (a / 255)^0.7 reaches L + 1/2 where (2L + 1)^10 <= 2^10 255^3 a^7:
        // the power taken in whole numbers, exactly, the level rounded as
        // lround rounds it (no level lies on a half).
        using Wide = unsigned __int128;
        auto power = [](Wide b, int n) {
            Wide r = 1;
            while (n-- > 0)
                r *= b;
            return r;
        };
        int l = 0; // the levels reached so far: they grow with a
        for (int a = 0; a < 256; ++a) {
            const Wide reach = power(2, 10) * power(255, 3) * power(static_cast<Wide>(a), 7);
            while (l < 255 && power(static_cast<Wide>(2 * l + 1), 10) <= reach)
                ++l;
            level[a] = static_cast<std::uint8_t>(l);
        }
    }
};
const HeavierTable &Heavier() {
    static const HeavierTable table;
    return table;
}

} // namespace

std::uint8_t HeavierCoverage(std::uint8_t coverage) {
    return Heavier().level[coverage];
}

namespace {

// Light hinting, as desktops draw type: the glyph fitted to the pixel rows
// only, its shapes and widths kept.
bool Render(FT_Face face, FT_UInt index, int em, Glyph &g) {
    if (Ft.FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return false;
    if (Ft.FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 ||
        Ft.FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap &b = face->glyph->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    const int width = static_cast<int>(b.width), height = static_cast<int>(b.rows);
    g.alpha.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.alpha[static_cast<std::size_t>(y) * width + x] =
                Heavier().level[b.buffer[static_cast<std::ptrdiff_t>(y) * b.pitch + x]];
    g.coverage = GlyphCoverage{nullptr,
                               width,
                               height,
                               width,
                               face->glyph->bitmap_left,
                               face->glyph->bitmap_top,
                               static_cast<int>(RoundToLong(face->glyph->advance.x / 64.0))};
    return true;
}

bool GlyphOf(char32_t cp, int em, GlyphCoverage &out) {
    if (!Open()) return false;
    const std::uint64_t key = std::uint64_t(cp) << 16 | static_cast<std::uint16_t>(em);
    auto at = glyphs.find(key);
    if (at == glyphs.end()) {
        if (glyphs.size() >= KeptGlyphs) glyphs.clear();
        Glyph g{false, {}, {}};
        FT_Face face = Ft.FT_Get_Char_Index(mono, cp) != 0 ? mono : FallbackFor(cp);
        const FT_UInt index = face ? Ft.FT_Get_Char_Index(face, cp) : 0;
        g.found = index != 0 && Render(face, index, em, g);
        at = glyphs.emplace(key, std::move(g)).first;
    }
    if (!at->second.found) return false;
    out = at->second.coverage;
    out.alpha = at->second.alpha.data();
    return true;
}

// Lines that need shaping are laid out as the PDF lays them out, in the
// PDF's own faces, each glyph then rasterised here from the same file.
// Kept for the run (never destroyed, so that the faces HarfBuzz holds for
// it stay the run's own).
PdfFonts &shaping = *new PdfFonts;
bool shapingOpen = false, shapingFailed = false;
std::vector<FT_Face> shapedFaces; // by the face's number in shaping.fonts
std::unordered_map<std::uint64_t, Glyph> shapedGlyphs;
LaidLine laid;
std::u32string line;

FT_Face ShapedFace(std::size_t n) {
    if (n < shapedFaces.size() && shapedFaces[n]) return shapedFaces[n];
    if (n >= shapedFaces.size()) shapedFaces.resize(n + 1, nullptr);
    const FaceFile &file = shaping.fonts[n].file;
    const std::string key = file.path + "#" + std::to_string(file.index);
    FT_Face face = nullptr;
    if (const auto open = fallbackFaces.find(key); open != fallbackFaces.end()) {
        face = open->second;
    } else if (Ft.FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
        fallbackFaces.emplace(key, face);
    } else {
        face = nullptr;
    }
    shapedFaces[n] = face;
    return face;
}

bool Shape(const std::string &utf8, int em, double cellWidth, std::vector<PlacedGlyph> &out) {
    line.clear();
    std::size_t pos = 0;
    bool plain = true;
    while (pos < utf8.size() && plain) {
        char32_t c = 0;
        if (!Utf8Next(utf8, pos, c)) c = 0xFFFD;
        plain = c < 0x300 || PdfNeedsNoShaping(c);
    }
    if (plain || !Open() || shapingFailed) return false;
    if (!shapingOpen) {
        shapingOpen = PdfFontsOpen(shaping, family);
        shaping.language = language;
        shapingFailed = !shapingOpen;
        if (shapingFailed) return false;
    }
    // The blanks at the ends (the margin, the padding to the line width)
    // are no part of the text's paragraph: the PDF lays out the text alone
    // after its margin, and so does the view.
    const std::size_t from = utf8.find_first_not_of(' ');
    const std::size_t to = utf8.find_last_not_of(' ') + 1;
    laid = LaidLine{};
    PdfLayOutLine(shaping, std::string_view(utf8).substr(from, to - from), laid);
    if (laid.plain || shaping.cellWidth <= 0) return false;
    const double pixels = cellWidth / shaping.cellWidth; // a thousandth of the grid's em
    const double margin = static_cast<double>(from) * shaping.cellWidth;
    for (const LaidGlyph &g : laid.glyphs) {
        FT_Face face = g.face < shaping.fonts.size() ? ShapedFace(g.face) : nullptr;
        if (!face) continue;
        const std::uint64_t key = std::uint64_t(g.face) << 40 | std::uint64_t(g.glyph) << 16 |
                                  static_cast<std::uint16_t>(em);
        auto at = shapedGlyphs.find(key);
        if (at == shapedGlyphs.end()) {
            if (shapedGlyphs.size() >= KeptGlyphs) shapedGlyphs.clear();
            Glyph rendered{false, {}, {}};
            rendered.found = Render(face, g.glyph, em, rendered);
            at = shapedGlyphs.emplace(key, std::move(rendered)).first;
        }
        if (!at->second.found) continue;
        PlacedGlyph p{at->second.coverage, 0, 0};
        p.coverage.alpha = at->second.alpha.data();
        // An ideograph the PDF stretches to its two cells is centred in them.
        double x = margin + g.x;
        if (g.wide)
            x += PdfGlyphAdvance(shaping.fonts[g.face], g.glyph) * (shaping.wideRatio - 1) / 2;
        p.x = static_cast<int>(RoundToLong(x * pixels));
        p.rise = static_cast<int>(RoundToLong(g.rise * em / 1000.0));
        out.push_back(p);
    }
    return true;
}

const TypeGlyphSource Source{Fit, GlyphOf, Shape};

} // namespace

void UsePageViewType(const std::string &askedFamily, const std::string &textLanguage) {
    if (askedFamily == family && textLanguage == language) return;
    const bool sameFamily = askedFamily == family;
    family = askedFamily;
    language = textLanguage;
    // The characters found before may be found in other faces now: the
    // fallback faces stay open, but which has what is asked again.
    glyphs.clear();
    faceOf.clear();
    fallbackOrder.clear();
    if (shapingOpen) PdfFontsFree(shaping);
    shapingOpen = shapingFailed = false;
    shapedFaces.clear();
    shapedGlyphs.clear();
    if (sameFamily) return;
    // The glyphs of the face before are of no use now.
    if (mono) Ft.FT_Done_Face(mono);
    mono = nullptr;
    state = 0;
}

const TypeGlyphSource &PageViewType() {
    return Source;
}

bool TakePageViewTypeFailure(std::string &reason) {
    if (!failureToTell) return false;
    failureToTell = false;
    failureTold = true;
    reason = Utf8ToCp866("Страницы нарисованы контурным шрифтом: " + whyNot);
    return true;
}

bool PageViewTypeReady(std::string &reason) {
    if (Open()) return true;
    reason = Utf8ToCp866(whyNot);
    return false;
}
