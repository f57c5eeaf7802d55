// Where the faces of the PDF's typeface are: one monospaced family with the
// Cyrillic letters and box drawing of CP866, DejaVu Sans Mono when there is
// one, else the monospaced font fontconfig likes best; TrueType or CFF.
#pragma once
#include <string>

struct FaceFile {
    std::string path; // empty: the family has no such face
    unsigned index;   // of the face in its file
};

// The files of the family's four faces, indexed by bold (1) | oblique (2),
// from one question to fontconfig. False when no usable family is found.
bool FindMonospaceFaces(FaceFile faces[4]);
// A face that has c, sans-serif where there is a choice, never a colour
// one. False when no installed font has it.
bool FindFaceFor(char32_t c, FaceFile &face);
// Whether fontconfig (libfontconfig.so.1, opened when first asked) is there;
// reason says why not when it is not.
bool FontconfigOpened(std::string &reason);
