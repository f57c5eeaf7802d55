/*
 * Turns the listing of one directory into the rows of a file list. Entries are filtered by
 * attribute, split into directories and files, sorted within each group and joined behind the way
 * up. When the directory cannot be listed, the caller gets the error code and an empty list, not
 * the rows of an earlier call.
 */
#include "ui/dos/pick_entries.h"

#include <algorithm>

#include "ui/dos/dos_directory.h"
#include "ui/dos/short_names.h"

int ReadPickEntries(const std::string &hostDir, bool atRoot, const std::string &pattern,
                    std::uint8_t attributeFilter, std::vector<PickEntry> &entries) {
    entries.clear();
    std::vector<DosDirEntry> listing;
    const int err = ListDosDirectory(hostDir, true, listing);
    if (err != DosError::None) return err;

    // Hidden and system entries show only when the filter asks for them.
    const std::uint8_t excluded =
        static_cast<std::uint8_t>((DosAttr::Hidden | DosAttr::System) & ~attributeFilter);
    std::vector<PickEntry> dirs, files;
    for (DosDirEntry &e : listing) {
        // The mask holds just the hidden and system bits the filter lacks: with a filter of Hidden
        // alone, hidden entries stay and system ones go.
        if (e.attr & excluded) continue;
        if (e.attr & DosAttr::Directory) {
            dirs.push_back({e.dosName + "\\", e.dosName, std::move(e.hostName), true, false});
        } else if (MatchesDosPattern(e.dosName, pattern)) {
            files.push_back({e.dosName, e.dosName, std::move(e.hostName), false, false});
        }
    }
    // Strings compare by unsigned byte, so CP866 letters from 0x80 up come after the ASCII ones.
    const auto byName = [](const PickEntry &a, const PickEntry &b) {
        return a.dosName < b.dosName;
    };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    entries.reserve(dirs.size() + files.size() + 1);
    if (!atRoot) entries.push_back({"..\\", std::string(), "..", true, true});
    for (PickEntry &d : dirs)
        entries.push_back(std::move(d));
    for (PickEntry &f : files)
        entries.push_back(std::move(f));
    return DosError::None;
}

bool NothingToPick(const std::vector<PickEntry> &entries) {
    // An empty list counts as nothing to pick too.
    return std::none_of(entries.begin(), entries.end(),
                        [](const PickEntry &e) { return !e.isParent; });
}
