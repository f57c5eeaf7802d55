#include "output/page_view_type.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/cp866.h"
#include "base/dynamic_library.h"
#include "output/pdf/font_files.h"

namespace {

#define PFBK_FT_FUNCTIONS(X)                                                                       \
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
    if (Ft.FT_Init_FreeType(&library) != 0) {
        whyNot = "FreeType не запускается";
        return false;
    }
    FaceFile faces[4];
    if (!FindMonospaceFaces(faces)) {
        std::string fc;
        whyNot =
            FontconfigOpened(fc) ? "нет моноширинного шрифта с кириллицей (fonts-dejavu-core)" : fc;
        return false;
    }
    if (Ft.FT_New_Face(library, faces[0].path.c_str(), faces[0].index, &mono) != 0) {
        whyNot = "шрифт " + faces[0].path + " не читается";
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
    if (!face && FindFaceFor(cp, file)) {
        const std::string key = file.path + "#" + std::to_string(file.index);
        const auto open = fallbackFaces.find(key);
        if (open != fallbackFaces.end()) {
            face = open->second;
        } else if (Ft.FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
            fallbackFaces.emplace(key, face);
            fallbackOrder.push_back(face);
        } else {
            face = nullptr;
        }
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
    baseline = static_cast<int>(std::lround((lineHeight + 0.73 * emPixels) / 2));
    return true;
}

// Coverage made a little heavier (raised to the power 0.7): small type on
// a screen looks as it prints, and reads better, with its stems darker.
struct HeavierTable {
    std::uint8_t level[256];
    HeavierTable() {
        for (int a = 0; a < 256; ++a)
            level[a] = static_cast<std::uint8_t>(std::lround(255 * std::pow(a / 255.0, 0.7)));
    }
};
const HeavierTable &Heavier() {
    static const HeavierTable table;
    return table;
}

// Light hinting, as desktops draw type: the glyph fitted to the pixel rows
// only, its shapes and widths kept.
bool Render(FT_Face face, char32_t cp, int em, Glyph &g) {
    if (Ft.FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return false;
    const FT_UInt index = Ft.FT_Get_Char_Index(face, cp);
    if (index == 0 ||
        Ft.FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 ||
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
                               static_cast<int>(std::lround(face->glyph->advance.x / 64.0))};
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
        g.found = face && Render(face, cp, em, g);
        at = glyphs.emplace(key, std::move(g)).first;
    }
    if (!at->second.found) return false;
    out = at->second.coverage;
    out.alpha = at->second.alpha.data();
    return true;
}

const TypeGlyphSource Source{Fit, GlyphOf};

} // namespace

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
