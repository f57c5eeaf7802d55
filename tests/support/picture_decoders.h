// Pictures as the terminal presenters send them, read back: sixel, and the
// kitty graphics protocol's chunked, deflated base64.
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
// A whole kitty picture (f=24, o=z) as RGB: its size from s= and v=.
bool DecodeKitty(const std::string &s, int &w, int &h, std::vector<unsigned char> &rgb);
