// What a file list shows of one directory: the way up, the subdirectories
// and the files that pass the mask and the attribute filter, in the order
// shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PickEntry {
    std::string label;    // as shown: "DOCS\", "..\", "README.TXT"
    std::string dosName;  // short name; empty for the way up
    std::string hostName; // name on disk; ".." for the way up
    bool isDirectory;
    bool isParent;
};

// The way up first (unless atRoot), then the directories, then the files,
// each group in the order of their short names. Directories are listed
// whatever the pattern says; hidden and system entries only when the
// filter holds their bits, as a DOS directory search would. Gives a
// DosError code.
int ReadPickEntries(const std::string &hostDir, bool atRoot, const std::string &pattern,
                    std::uint8_t attributeFilter, std::vector<PickEntry> &entries);

// True when nothing but the way up is listed.
bool NothingToPick(const std::vector<PickEntry> &entries);
