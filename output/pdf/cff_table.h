// The CFF tables of CID-keyed faces, read as far as a subset needs, and
// subsets of one face put together into one: an ideographic face is cut
// down in parts on threads of their own while the pages are drawn, and the
// parts are joined at the end, which takes a fraction of a millisecond where
// cutting the face down whole took 12.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The CIDs of the table's glyphs, by glyph number, where its top DICT names
// its registry, ordering and supplement (its glyphs are named by CIDs);
// false for a table that is not CID-keyed or cannot be read.
bool CffCids(const unsigned char *d, std::size_t n, std::vector<std::uint16_t> &cids);
// The first glyph of each of a CID-keyed table's font DICTs, in their order:
// a subset that holds them all keeps every font DICT, as every other subset
// of the face with them does. False where the table cannot be read.
bool CffFontDictGlyphs(const unsigned char *d, std::size_t n, std::vector<std::uint16_t> &glyphs);
// The charstrings of a CID-keyed table's glyphs, by glyph number, with the
// CIDs of CffCids. False where the table cannot be read.
bool CffCharStrings(const unsigned char *d, std::size_t n, std::vector<std::uint16_t> &cids,
                    std::vector<std::string> &charStrings);
// One CFF table with every glyph of the parts once, in the order of their
// CIDs: the parts are subsets of one CID-keyed face without subroutines,
// each with all of its font DICTs (CffFontDictGlyphs). False, out
// unchanged, where they are not so alike.
bool CffJoin(const std::vector<std::string> &parts, std::string &out);
