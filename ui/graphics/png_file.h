// The graphics surface as a PNG file, for tests and bug reports, and PNG
// files read back for comparing pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes the 640 x 350 surface with the EGA colours. False when the file
// cannot be written; nothing is left behind then.
bool WriteSurfacePng(const std::string &path);
// Any picture of colour numbers (ui/palette.h, row by row) the same way.
bool WritePicturePng(const std::string &path, const std::uint8_t *pixels, int width, int height);

// Reads any PNG as 8-bit red, green, blue, row by row. False when it cannot.
bool ReadPngRgb(const std::string &path, int &width, int &height, std::vector<std::uint8_t> &rgb);
// The same for a PNG held in memory.
bool ReadPngBytesRgb(const std::vector<unsigned char> &png, int &width, int &height,
                     std::vector<std::uint8_t> &rgb);
