#include "output/pdf/font_files.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cstring>

#include "base/dynamic_library.h"

namespace {

// fontconfig and what it brings are loaded only when a PDF is made: every
// other start of the program stays as quick as without them.
#define PFBK_FC_FUNCTIONS(X)                                                                       \
    X(FcCharSetAddChar)                                                                            \
    X(FcCharSetCreate)                                                                             \
    X(FcCharSetDestroy)                                                                            \
    X(FcCharSetHasChar)                                                                            \
    X(FcConfigSubstitute)                                                                          \
    X(FcDefaultSubstitute)                                                                         \
    X(FcFontSetDestroy)                                                                            \
    X(FcFontSort)                                                                                  \
    X(FcInit)                                                                                      \
    X(FcPatternAddBool)                                                                            \
    X(FcPatternAddCharSet)                                                                         \
    X(FcPatternAddInteger)                                                                         \
    X(FcPatternAddString)                                                                          \
    X(FcPatternCreate)                                                                             \
    X(FcPatternDestroy)                                                                            \
    X(FcPatternGetBool)                                                                            \
    X(FcPatternGetCharSet)                                                                         \
    X(FcPatternGetInteger)                                                                         \
    X(FcPatternGetString)

struct FcLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_FC_FUNCTIONS)
};

FcLibrary Fc;
DynamicLibrary FcFile{"libfontconfig.so.1", "fontconfig", 0, {}};
#define PFBK_FC_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Fc, name)
const DynamicSymbol FcSymbols[] = {PFBK_FC_FUNCTIONS(PFBK_FC_SYMBOL)};
#undef PFBK_FC_SYMBOL

bool FcLoaded() {
    return DynamicLibraryLoad(FcFile, FcSymbols);
}

// What every CP866 page needs of a face: Cyrillic and the box-drawing lines.
bool CoversCp866(FcPattern *font) {
    FcCharSet *cs = nullptr;
    if (Fc.FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch) return false;
    for (FcChar32 c : {0x0416u, 0x0451u, 0x2502u, 0x2550u, 0x2591u})
        if (!Fc.FcCharSetHasChar(cs, c)) return false;
    return true;
}

// A face the lines can be set in. A family asked for by name need not say
// it is monospaced (some leave fontconfig's spacing out): its letters' one
// width is checked when it is loaded.
bool Usable(FcPattern *font, bool asked) {
    int spacing = 0;
    FcBool scalable = FcFalse;
    FcChar8 *format = nullptr, *file = nullptr;
    return (asked || (Fc.FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
                      spacing == FC_MONO)) &&
           Fc.FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
           Fc.FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           (std::strcmp(reinterpret_cast<char *>(format), "TrueType") == 0 ||
            std::strcmp(reinterpret_cast<char *>(format), "CFF") == 0) &&
           Fc.FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && CoversCp866(font);
}

bool SameName(const std::string &a, const char *b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

int StyleOf(FcPattern *font) {
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    Fc.FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    Fc.FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    return (weight >= FC_WEIGHT_DEMIBOLD ? 1 : 0) | (slant != FC_SLANT_ROMAN ? 2 : 0);
}

} // namespace

bool FindMonospaceFace(const std::string &family, FaceFile &face, std::string &found) {
    face = FaceFile{std::string(), 0};
    found.clear();
    if (!FcLoaded() || !Fc.FcInit()) return false;
    FcPattern *pattern = Fc.FcPatternCreate();
    const std::string wanted = family.empty() ? DefaultMonospaceFamily : family;
    Fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(wanted.c_str()));
    if (wanted != DefaultMonospaceFamily)
        Fc.FcPatternAddString(pattern, FC_FAMILY,
                              reinterpret_cast<const FcChar8 *>(DefaultMonospaceFamily));
    Fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("monospace"));
    Fc.FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    Fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    Fc.FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    Fc.FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    Fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Fc.FcDefaultSubstitute(pattern);
    // Every font, nearest first: the first usable one, upright and regular
    // where its family has such a face.
    FcResult result;
    FcFontSet *sorted = Fc.FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    Fc.FcPatternDestroy(pattern);
    if (!sorted) return false;
    for (int i = 0; i < sorted->nfont && face.path.empty(); ++i) {
        FcPattern *font = sorted->fonts[i];
        FcChar8 *fam = nullptr, *file = nullptr;
        if (Fc.FcPatternGetString(font, FC_FAMILY, 0, &fam) != FcResultMatch) continue;
        const bool asked = !family.empty() && SameName(family, reinterpret_cast<char *>(fam));
        if (!Usable(font, asked) || StyleOf(font) != 0 ||
            Fc.FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        int index = 0;
        Fc.FcPatternGetInteger(font, FC_INDEX, 0, &index);
        face.path = reinterpret_cast<char *>(file);
        face.index = static_cast<unsigned>(index & 0xFFFF); // named instances above
        found = reinterpret_cast<char *>(fam);
    }
    Fc.FcFontSetDestroy(sorted);
    return !face.path.empty();
}

const char *FontPackageFor(char32_t c) {
    if ((c >= 0x1100 && c < 0x1200) || (c >= 0x2E80 && c < 0xA000) || (c >= 0xA960 && c < 0xA980) ||
        (c >= 0xAC00 && c < 0xD800) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFE30 && c < 0xFE50) ||
        (c >= 0xFF00 && c < 0xFFF0) || (c >= 0x20000 && c < 0x32000))
        return "fonts-noto-cjk";
    if ((c >= 0x2190 && c < 0x2C00) || (c >= 0x1F000 && c < 0x1FB00)) return "fonts-symbola";
    if ((c >= 0x0370 && c < 0x2000) || (c >= 0xA500 && c < 0xA960) || (c >= 0xA980 && c < 0xAB30) ||
        (c >= 0x10000 && c < 0x1F000))
        return "fonts-noto-core";
    return "";
}

bool FindFaceFor(char32_t c, FaceFile &face) {
    face = FaceFile{std::string(), 0};
    if (!FcLoaded() || !Fc.FcInit()) return false;
    FcPattern *pattern = Fc.FcPatternCreate();
    FcCharSet *wanted = Fc.FcCharSetCreate();
    Fc.FcCharSetAddChar(wanted, c);
    Fc.FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    Fc.FcCharSetDestroy(wanted);
    Fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    Fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    Fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Fc.FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet *sorted = Fc.FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    Fc.FcPatternDestroy(pattern);
    if (!sorted) return false;
    for (int i = 0; i < sorted->nfont && face.path.empty(); ++i) {
        FcPattern *font = sorted->fonts[i];
        FcCharSet *cs = nullptr;
        FcBool scalable = FcFalse, colour = FcFalse;
        FcChar8 *format = nullptr, *file = nullptr;
        if (Fc.FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch ||
            !Fc.FcCharSetHasChar(cs, c))
            continue;
        // A colour font's glyphs are pictures, which neither a PDF's text
        // nor the view's type can take.
        Fc.FcPatternGetBool(font, FC_COLOR, 0, &colour);
        if (colour || Fc.FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch ||
            !scalable || Fc.FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            (std::strcmp(reinterpret_cast<char *>(format), "TrueType") != 0 &&
             std::strcmp(reinterpret_cast<char *>(format), "CFF") != 0) ||
            Fc.FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        int index = 0;
        Fc.FcPatternGetInteger(font, FC_INDEX, 0, &index);
        face.path = reinterpret_cast<char *>(file);
        face.index = static_cast<unsigned>(index & 0xFFFF);
    }
    Fc.FcFontSetDestroy(sorted);
    return !face.path.empty();
}

bool FontconfigOpened(std::string &reason) {
    if (FcLoaded()) return true;
    reason = FcFile.reason;
    return false;
}
