// Pictures as the terminal presenters send them, read back: sixel, and the
// kitty graphics protocol's chunked base64.
#pragma once
#include <string>
#include <vector>

// Colour numbers of a sixel picture, or false when the data is not what a
// terminal could draw.
bool DecodeSixel(const std::string &s, int &w, int &h, std::vector<int> &px);
// The keys of the first chunk and the chunks' payloads joined, from the
// start of s to the end of the picture's last chunk (s may go on after it);
// false when the chunking is not the protocol's.
bool SplitKitty(const std::string &s, std::string &keys, std::string &payload);
std::vector<unsigned char> Base64(const std::string &s);
// A whole kitty picture as RGB: a PNG (f=100), or packed RGB (f=24, o=z)
// whose size is in s= and v=.
bool DecodeKitty(const std::string &s, int &w, int &h, std::vector<unsigned char> &rgb);
