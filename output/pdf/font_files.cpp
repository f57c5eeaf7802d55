#include "output/pdf/font_files.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

#include "base/dynamic_library.h"

namespace {

// fontconfig and what it brings are loaded only when a PDF is made: every
// other start of the program stays as quick as without them.
#define PFBK_FC_FUNCTIONS(X)                                                                       \
    X(FcCharSetHasChar)                                                                            \
    X(FcConfigSubstitute)                                                                          \
    X(FcDefaultSubstitute)                                                                         \
    X(FcFontSetDestroy)                                                                            \
    X(FcFontSort)                                                                                  \
    X(FcInit)                                                                                      \
    X(FcPatternAddBool)                                                                            \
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

bool Usable(FcPattern *font) {
    int spacing = 0;
    FcBool scalable = FcFalse;
    FcChar8 *format = nullptr, *file = nullptr;
    return Fc.FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
           spacing == FC_MONO &&
           Fc.FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
           Fc.FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           (std::strcmp(reinterpret_cast<char *>(format), "TrueType") == 0 ||
            std::strcmp(reinterpret_cast<char *>(format), "CFF") == 0) &&
           Fc.FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && CoversCp866(font);
}

int StyleOf(FcPattern *font) {
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    Fc.FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    Fc.FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    return (weight >= FC_WEIGHT_DEMIBOLD ? 1 : 0) | (slant != FC_SLANT_ROMAN ? 2 : 0);
}

} // namespace

bool FindMonospaceFaces(FaceFile faces[4]) {
    for (int i = 0; i < 4; ++i)
        faces[i] = FaceFile{std::string(), 0};
    if (!FcLoaded() || !Fc.FcInit()) return false;
    FcPattern *pattern = Fc.FcPatternCreate();
    Fc.FcPatternAddString(pattern, FC_FAMILY,
                          reinterpret_cast<const FcChar8 *>("DejaVu Sans Mono"));
    Fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("monospace"));
    Fc.FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    Fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    Fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Fc.FcDefaultSubstitute(pattern);
    // Every font, nearest first: the family is the first usable one's, and
    // each face the nearest of that family in its weight and slant.
    FcResult result;
    FcFontSet *sorted = Fc.FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    Fc.FcPatternDestroy(pattern);
    if (!sorted) return false;
    std::string family;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern *font = sorted->fonts[i];
        if (!Usable(font)) continue;
        FcChar8 *fam = nullptr, *file = nullptr;
        if (Fc.FcPatternGetString(font, FC_FAMILY, 0, &fam) != FcResultMatch) continue;
        if (family.empty()) family = reinterpret_cast<char *>(fam);
        if (family != reinterpret_cast<char *>(fam)) continue;
        FaceFile &face = faces[StyleOf(font)];
        if (!face.path.empty()) continue;
        int index = 0;
        Fc.FcPatternGetInteger(font, FC_INDEX, 0, &index);
        Fc.FcPatternGetString(font, FC_FILE, 0, &file);
        face.path = reinterpret_cast<char *>(file);
        face.index = static_cast<unsigned>(index & 0xFFFF); // named instances above
    }
    Fc.FcFontSetDestroy(sorted);
    return !faces[0].path.empty();
}

bool FontconfigOpened(std::string &reason) {
    if (FcLoaded()) return true;
    reason = FcFile.reason;
    return false;
}
