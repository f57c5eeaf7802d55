#include "output/pdf/font_files.h"

#include <fontconfig/fontconfig.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "base/dynamic_library.h"
#include "base/file_text.h"

namespace {

// fontconfig and what it brings are loaded only when a PDF is made: every
// other start of the program stays as quick as without them.
#define PFBK_FC_FUNCTIONS(X)                                                                       \
    X(FcCharSetAddChar)                                                                            \
    X(FcCharSetCreate)                                                                             \
    X(FcCharSetDestroy)                                                                            \
    X(FcCharSetHasChar)                                                                            \
    X(FcConfigGetCacheDirs)                                                                        \
    X(FcConfigGetConfigDirs)                                                                       \
    X(FcConfigGetConfigFiles)                                                                      \
    X(FcConfigGetFontDirs)                                                                         \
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
    X(FcPatternGetString)                                                                          \
    X(FcStrListDone)                                                                               \
    X(FcStrListNext)

struct FcLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_FC_FUNCTIONS)
};

FcLibrary Fc;
DynamicLibrary FcFile{"libfontconfig.so.1", "fontconfig", 0, {}};
#define PFBK_FC_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Fc, name)
// Built from the same list as the members of FcLibrary, so the two cannot drift apart: a further
// fontconfig call needs only its name added to that list.
const DynamicSymbol FcSymbols[] = {PFBK_FC_FUNCTIONS(PFBK_FC_SYMBOL)};
#undef PFBK_FC_SYMBOL

bool FcLoaded() {
    return DynamicLibraryLoad(FcFile, FcSymbols);
}

// fontconfig being set up on a thread of its own (FontconfigGetReady), which
// every use of it waits for; never ended otherwise, so that a run that does
// without it does not wait for it either.
std::thread *SettingUp = nullptr;

void SetUpDone() {
    if (!SettingUp) return;
    SettingUp->join();
    delete SettingUp;
    SettingUp = nullptr;
}

// What every CP866 page needs of a face: Cyrillic and the box-drawing lines.
bool CoversCp866(FcPattern *font) {
    // The character set still belongs to the pattern, so it is not destroyed here.
    FcCharSet *cs = nullptr;
    if (Fc.FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch) return false;
    // Samples rather than the whole code page: two Cyrillic letters (Ж, ё), a single and a double
    // line, and a shade. One missing character rejects the font.
    for (FcChar32 c : {0x0416u, 0x0451u, 0x2502u, 0x2550u, 0x2591u})
        if (!Fc.FcCharSetHasChar(cs, c)) return false;
    return true;
}

// A face the lines can be set in. A family asked for by name need not say
// it is monospaced (some leave fontconfig's spacing out): its letters' one
// width is checked when it is loaded.
// Outlines the PDF can embed and the view can rasterise: scalable, TrueType
// or CFF, in a file of its own.
bool EmbeddableOutlines(FcPattern *font) {
    FcBool scalable = FcFalse;
    FcChar8 *format = nullptr, *file = nullptr;
    return Fc.FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable &&
           Fc.FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           (std::strcmp(reinterpret_cast<char *>(format), "TrueType") == 0 ||
            std::strcmp(reinterpret_cast<char *>(format), "CFF") == 0) &&
           Fc.FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch;
}

bool Usable(FcPattern *font, bool asked) {
    int spacing = 0;
    return (asked || (Fc.FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
                      spacing == FC_MONO)) &&
           EmbeddableOutlines(font) && CoversCp866(font);
}

// Every font, nearest to pattern first (the pattern is used up); nullptr
// where fontconfig gives none.
FcFontSet *FontsNearest(FcPattern *pattern) {
    Fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    Fc.FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet *sorted = Fc.FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    Fc.FcPatternDestroy(pattern);
    return sorted;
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
    // These defaults survive when a lookup finds nothing, so a font without weight or slant counts
    // as regular upright.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    Fc.FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    Fc.FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    // A bold oblique font gives 1 | 2 = 3, a medium upright one 0.
    return (weight >= FC_WEIGHT_DEMIBOLD ? 1 : 0) | (slant != FC_SLANT_ROMAN ? 2 : 0);
}

} // namespace

namespace {

// fontconfig's answer, kept for the next run: reading its configuration
// costs a PDF of one page half its time. It is taken again only while all
// that answer came from is as it was: the variables fontconfig reads, every
// configuration file and folder it read, every font folder (those below
// included) and cache folder it knows, and the face files themselves, by
// their times of change and sizes, the same way fontconfig tells whether its
// own caches still hold.
const char *const FontconfigVariables[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "LANG",    "LANGUAGE",
    "LC_ALL",          "LC_CTYPE",        "LC_MESSAGES"};
constexpr const char *CacheHeader = "pfbk pdf face 2";

std::string CachePath() {
    const char *xdg = std::getenv("XDG_CACHE_HOME"), *home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/pfbk/pdf-faces";
    if (home && home[0] == '/') return std::string(home) + "/.cache/pfbk/pdf-faces";
    return std::string();
}

// One line of what the answer depends on: a variable, or a path's state.
std::string VariableLine(const char *name) {
    const char *v = std::getenv(name);
    return std::string("env ") + name + (v ? "=" + std::string(v) : std::string(" unset"));
}

std::string StateLine(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "none " + path;
    char b[96];
    std::snprintf(b, sizeof b, "stat %lld %ld %lld %llu ",
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino));
    return b + path;
}

void AddPaths(std::vector<std::string> &paths, FcStrList *list) {
    if (!list) return;
    while (FcChar8 *p = Fc.FcStrListNext(list))
        paths.emplace_back(reinterpret_cast<char *>(p));
    Fc.FcStrListDone(list);
}

// The face found before for the family asked, where nothing it came from
// has changed since.
bool ReadCache(const std::string &family, FaceFile &face, std::string &found) {
    const std::string path = CachePath();
    std::string text;
    if (path.empty() || !ReadFileText(path, text)) return false;
    const std::vector<std::string> lines = TextLines(text);
    if (lines.size() < 5 || lines[0] != CacheHeader || lines[1] != "asked " + family) return false;
    if (lines[2].rfind("found ", 0) != 0) return false;
    found = lines[2].substr(6);
    // "face INDEX PATH"
    const std::string &faceLine = lines[3];
    if (faceLine.rfind("face ", 0) != 0) return false;
    std::size_t digitEnd = 5;
    unsigned long index = 0;
    while (digitEnd < faceLine.size() &&
           std::isdigit(static_cast<unsigned char>(faceLine[digitEnd])) && index <= UINT_MAX)
        index = index * 10 + static_cast<unsigned long>(faceLine[digitEnd++] - '0');
    if (digitEnd == 5 || index > UINT_MAX || digitEnd >= faceLine.size() ||
        faceLine[digitEnd] != ' ')
        return false;
    face = FaceFile{faceLine.substr(digitEnd + 1), static_cast<unsigned>(index)};
    for (std::size_t k = 4; k < lines.size(); ++k) {
        const std::string &line = lines[k];
        if (line.rfind("env ", 0) == 0) {
            const std::size_t end = line.find_first_of("= ", 4);
            if (end == std::string::npos || VariableLine(line.substr(4, end - 4).c_str()) != line)
                return false;
        } else {
            // The path is the line's last field: after "none ", or after
            // the four numbers of "stat".
            std::size_t at = 0;
            const int fields = line.rfind("none ", 0) == 0 ? 1 : 5;
            for (int f = 0; f < fields && at != std::string::npos; ++f)
                at = line.find(' ', at + (f ? 1 : 0));
            if (at == std::string::npos || StateLine(line.substr(at + 1)) != line) return false;
        }
    }
    return !face.path.empty();
}

// Written anew under a name of its own and put in place, so that another run
// reads the old answer or the new one, never half of one.
void WriteCache(const std::string &family, const FaceFile &face, const std::string &found) {
    const std::string path = CachePath();
    if (path.empty()) return;
    std::vector<std::string> paths;
    AddPaths(paths, Fc.FcConfigGetConfigFiles(nullptr));
    AddPaths(paths, Fc.FcConfigGetConfigDirs(nullptr));
    AddPaths(paths, Fc.FcConfigGetFontDirs(nullptr));
    AddPaths(paths, Fc.FcConfigGetCacheDirs(nullptr));
    paths.push_back(face.path);
    std::string text = std::string(CacheHeader) + "\n";
    text += "asked " + family + "\n";
    text += "found " + found + "\n";
    text += "face " + std::to_string(face.index) + " " + face.path + "\n";
    for (const char *name : FontconfigVariables)
        text += VariableLine(name) + "\n";
    for (const std::string &p : paths)
        text += StateLine(p) + "\n";
    // A name or value that a line cannot hold: no cache.
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (lines != 4 + std::size(FontconfigVariables) + paths.size()) return;
    const std::string dir = path.substr(0, path.rfind('/'));
    mkdir(dir.substr(0, dir.rfind('/')).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
    const std::string part = path + "." + std::to_string(getpid());
    if (!WriteFileText(part, text)) {
        unlink(part.c_str());
        return;
    }
    if (rename(part.c_str(), path.c_str()) != 0) unlink(part.c_str());
}

} // namespace

void FontconfigGetReady() {
    if (SettingUp || FcFile.state != 0) return;
    try {
        SettingUp = new std::thread([] {
            if (FcLoaded()) Fc.FcInit();
        });
    } catch (const std::system_error &) {
        // It is set up when first used.
    }
}

bool FindMonospaceFace(const std::string &family, FaceFile &face, std::string &found) {
    SetUpDone();
    face = FaceFile{std::string(), 0};
    found.clear();
    if (ReadCache(family, face, found)) return true;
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
    // Every font, nearest first: the first usable one, upright and regular
    // where its family has such a face.
    FcFontSet *sorted = FontsNearest(pattern);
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
    if (face.path.empty()) return false;
    WriteCache(family, face, found);
    return true;
}

bool FindKeptMonospaceFace(const std::string &family, FaceFile &face, std::string &found) {
    face = FaceFile{std::string(), 0};
    found.clear();
    if (ReadCache(family, face, found)) return true;
    face = FaceFile{std::string(), 0};
    found.clear();
    return false;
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

namespace {

// What fontconfig calls the language whose forms a character of the
// ideographs' scripts is drawn in, for a text of language; nullptr for a
// character of another script or a text of no such language. Chinese is
// drawn in the simplified forms, as the mainland writes it.
const char *IdeographLanguage(char32_t c, const std::string &language) {
    if (std::strcmp(FontPackageFor(c), "fonts-noto-cjk") != 0) return nullptr;
    if (language == "zh") return "zh-cn";
    if (language == "ja" || language == "ko") return language.c_str();
    return nullptr;
}

} // namespace

bool FindFaceFor(char32_t c, const std::string &language, FaceFile &face) {
    SetUpDone();
    face = FaceFile{std::string(), 0};
    if (!FcLoaded() || !Fc.FcInit()) return false;
    FcPattern *pattern = Fc.FcPatternCreate();
    FcCharSet *wanted = Fc.FcCharSetCreate();
    Fc.FcCharSetAddChar(wanted, c);
    Fc.FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    Fc.FcCharSetDestroy(wanted);
    Fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    if (const char *lang = IdeographLanguage(c, language))
        Fc.FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>(lang));
    Fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcFontSet *sorted = FontsNearest(pattern);
    if (!sorted) return false;
    for (int i = 0; i < sorted->nfont && face.path.empty(); ++i) {
        FcPattern *font = sorted->fonts[i];
        FcCharSet *cs = nullptr;
        FcBool colour = FcFalse;
        FcChar8 *file = nullptr;
        if (Fc.FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch ||
            !Fc.FcCharSetHasChar(cs, c))
            continue;
        // A colour font's glyphs are pictures, which neither a PDF's text
        // nor the view's type can take.
        Fc.FcPatternGetBool(font, FC_COLOR, 0, &colour);
        if (colour || !EmbeddableOutlines(font) ||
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
    SetUpDone();
    if (FcLoaded()) return true;
    reason = FcFile.reason;
    return false;
}
