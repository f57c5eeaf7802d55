// A host directory seen as a DOS directory: every entry with its short name
// and its DOS attributes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace DosAttr {
constexpr std::uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Directory = 0x10,
                       Archive = 0x20;
}

// DOS error codes the directory services give.
namespace DosError {
constexpr int None = 0, FileNotFound = 2, PathNotFound = 3, AccessDenied = 5, OutOfMemory = 8,
              InvalidDrive = 15, NotReady = 21, ReadFault = 30;
}

struct DosDirEntry {
    std::string hostName; // the name on disk, as it is
    std::string dosName;  // 8.3, upper case, CP866; unique within the directory
    std::uint8_t attr;    // DosAttr bits; 0 unless asked for
};

// The entries of hostDir without "." and "..", sorted by host name.
// Attributes cost a stat each and are filled only when asked for. Gives a
// DosError code; the short names handed out are remembered for the run, so
// a name keeps its alias while files come and go beside it.
int ListDosDirectory(const std::string &hostDir, bool withAttributes,
                     std::vector<DosDirEntry> &entries);

// The same entries (without attributes) as the names of paths are resolved:
// a directory looked at before and not changed since is not read again.
// The entries stay valid until the next call.
int NamedDosDirectory(const std::string &hostDir, const std::vector<DosDirEntry> *&entries);

// The entries of hostDir whose names have the alias key given
// (AliasKeyOfHostName), sorted by host name, each with the short name the
// whole directory's listing would give it, found without working out the
// rest: a name in a crowded directory costs its neighbours only. Where the
// key does not set those names apart (aliases numbered so high that they
// keep fewer letters than the key), gives DosError::ReadFault and the
// caller takes the whole listing. Valid until the next call.
int NamedDosClass(const std::string &hostDir, const std::string &key,
                  const std::vector<DosDirEntry> *&entries);

// The attributes of one entry: a dot name is hidden; the program's page
// store in the working directory is hidden; a directory is a directory; a
// file the user may not write is read-only; other plain files are archive
// files. What is neither a plain file nor a directory (devices, pipes,
// sockets, dangling links) counts as a system file, so the list leaves it out.
std::uint8_t DosAttributesOf(const std::string &hostDir, const std::string &hostName);

// errno of a failed host call as a DOS error code.
int DosErrorOf(int err);

// Host path of an entry of a directory.
std::string JoinHostPath(const std::string &dir, const std::string &name);
