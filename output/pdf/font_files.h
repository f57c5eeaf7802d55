// Where the faces of the PDF's typeface are: DejaVu Sans Mono (it covers
// every CP866 character, Cyrillic and box drawing included), found through
// fontconfig, upright or oblique, regular or bold.
#pragma once
#include <string>

// The file of the face nearest to the one asked for; false when fontconfig
// knows no font file at all.
bool FindMonospaceFace(bool bold, bool oblique, std::string &path);
