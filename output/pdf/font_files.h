// Where the PDF's fonts are, from fontconfig: the monospaced face the lines
// are set in (DejaVu Sans Mono unless another family is asked for; it must
// have the Cyrillic letters and box drawing of CP866, one width each), and
// for a character it lacks, a face that has it. TrueType or CFF.
#pragma once
#include <string>

struct FaceFile {
    std::string path; // empty: no such face
    unsigned index;   // of the face in its file
};

inline constexpr const char *DefaultMonospaceFamily = "DejaVu Sans Mono";

// The regular face of the family ("" for the default), or of the nearest
// usable monospaced family when it has none; found is the family of the face
// given. False when no usable face is found.
bool FindMonospaceFace(const std::string &family, FaceFile &face, std::string &found);
// The same answer as kept from an earlier run, where nothing it came from
// has changed since; false where there is none (fontconfig is not asked).
bool FindKeptMonospaceFace(const std::string &family, FaceFile &face, std::string &found);
// A face that has c, sans-serif where there is a choice, never a colour
// one. False when no installed font has it. language (a text's, as
// LoadedText has it: "zh", "ja", "ko" or another) chooses among the faces
// of the ideographs, whose forms differ from one language to the next.
bool FindFaceFor(char32_t c, const std::string &language, FaceFile &face);
// The Debian package whose fonts have c, for the message when none is
// installed (fonts-noto-cjk, fonts-noto-core, fonts-symbola); "" when the
// program knows of none (a private or unassigned character).
const char *FontPackageFor(char32_t c);
// Opens fontconfig and reads its configuration (3.5 ms) on a thread of its
// own, where it has not been opened yet: the renderer does it while the text
// is read, so that the first character the monospaced face lacks (the first
// ideograph of a Chinese text) does not wait for it.
void FontconfigGetReady();
// Whether fontconfig (libfontconfig.so.1, opened when first asked) is there;
// reason says why not when it is not.
bool FontconfigOpened(std::string &reason);
