#include "ui/dos/dos_names.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "ui/dos/dos_directory.h"
#include "ui/dos/drives.h"
#include "ui/dos/short_names.h"

namespace {

using Parts = std::vector<std::string>;

Parts SplitOn(const std::string &path, const char *separators) {
    Parts out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(separators, start);
        out.push_back(path.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string JoinParts(const Parts &parts) {
    std::string out = "/";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

bool IsSymlink(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// An absolute host path split into its parts, "." and ".." resolved. A ".."
// after a symbolic link leads to the parent of the link's target, as the
// system itself goes.
bool AbsoluteHostParts(const std::string &hostPath, Parts &out) {
    out.clear();
    std::string full = hostPath;
    if (full.empty() || full[0] != '/') {
        const std::string cwd = WorkingDirectory();
        if (cwd.empty()) return false;
        full = JoinHostPath(cwd, full);
    }
    for (const std::string &part : SplitOn(full, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            const std::string cur = JoinParts(out);
            if (IsSymlink(cur)) {
                char resolved[PATH_MAX];
                if (realpath(cur.c_str(), resolved)) AbsoluteHostParts(resolved, out);
            }
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return true;
}

enum class Spelling { Host, Dos };

// An upper-case 8.3 name is its own short name whatever else its directory
// holds (no other name can take it, and only such characters have one
// spelling on disk), so nothing needs to be listed for it.
bool IsOwnShortName(const std::string &cp866) {
    return IsValidShortName(cp866) && UpperCase(cp866) == cp866;
}

// The entry of dir that is named by its own short name, found by one look at
// the name itself.
bool OwnEntry(const std::string &dir, const std::string &cp866, std::string &hostName) {
    if (!IsOwnShortName(cp866)) return false;
    std::string host = Cp866ToUtf8(cp866);
    struct stat st;
    if (lstat(JoinHostPath(dir, host).c_str(), &st) != 0) return false;
    hostName = std::move(host);
    return true;
}

std::string StripTrailingDots(const std::string &s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == '.')
        --n;
    return s.substr(0, n);
}

// The entry of a directory that a path part names. A DOS part is first a
// short name ("README." being README); a host part is first the name on
// disk. Then the long name as written, then the long name in any case.
const DosDirEntry *MatchEntry(const std::vector<DosDirEntry> &entries, const std::string &part,
                              Spelling spelling) {
    bool lossless;
    const std::string cp = spelling == Spelling::Dos ? part : HostNameToCp866(part, lossless);
    if (spelling == Spelling::Host)
        for (const DosDirEntry &e : entries)
            if (e.hostName == part) return &e;
    const std::string wantedShort = UpperCase(StripTrailingDots(cp));
    for (const DosDirEntry &e : entries)
        if (e.dosName == wantedShort) return &e;
    std::vector<std::string> longForms(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        longForms[i] = HostNameToCp866(entries[i].hostName, lossless);
        if (longForms[i] == cp) return &entries[i];
    }
    const std::string wantedLong = UpperCase(cp);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (UpperCase(longForms[i]) == wantedLong) return &entries[i];
    return nullptr;
}

// The entry a path part names found among the names of its alias key
// alone: a host part by its name on disk, a DOS part by its short name. Null
// when that does not find it, and the whole directory decides.
const DosDirEntry *EntryOfKey(const std::string &dir, const std::string &part, Spelling spelling) {
    const std::vector<DosDirEntry> *entries;
    if (spelling == Spelling::Host) {
        if (NamedDosClass(dir, AliasKeyOfHostName(part.data(), part.size()), entries) !=
            DosError::None)
            return nullptr;
        for (const DosDirEntry &e : *entries)
            if (e.hostName == part) return &e;
        return nullptr;
    }
    const std::string wanted = UpperCase(StripTrailingDots(part));
    if (NamedDosClass(dir, AliasKey(wanted), entries) != DosError::None) return nullptr;
    for (const DosDirEntry &e : *entries)
        if (e.dosName == wanted) return &e;
    return nullptr;
}

// The short name a name not (yet) in a directory would get there: never
// one that already names another entry, so that the DOS name of a missing
// file cannot lead to a different one.
std::string FreshShortName(const std::vector<DosDirEntry> &entries, const std::string &hostName) {
    std::vector<std::string> names;
    std::map<std::string, std::string> given;
    names.reserve(entries.size() + 1);
    for (const DosDirEntry &e : entries) {
        names.push_back(e.hostName);
        given.emplace(e.hostName, e.dosName);
    }
    names.push_back(hostName);
    return AssignShortNames(names, given).back();
}

// The short name of a host path part within dir; part becomes the name on
// disk it stands for (unchanged when nothing there matches).
std::string ShortNameIn(const std::string &dir, std::string &part) {
    bool lossless;
    const std::string own = HostNameToCp866(part, lossless);
    if (lossless && IsOwnShortName(own)) return own;
    if (const DosDirEntry *e = EntryOfKey(dir, part, Spelling::Host)) {
        part = e->hostName;
        return e->dosName;
    }
    const std::vector<DosDirEntry> *entries;
    if (NamedDosDirectory(dir, entries) != DosError::None) return LoneShortName(part);
    if (const DosDirEntry *e = MatchEntry(*entries, part, Spelling::Host)) {
        part = e->hostName;
        return e->dosName;
    }
    return FreshShortName(*entries, part);
}

std::string DosFormUnder(char letter, const Parts &root, const Parts &parts) {
    std::string out = std::string(1, letter) + ":\\";
    std::string dir = JoinParts(root);
    for (std::size_t i = root.size(); i < parts.size(); ++i) {
        if (i > root.size()) out += '\\';
        std::string part = parts[i];
        out += ShortNameIn(dir, part);
        dir = JoinHostPath(dir, part);
    }
    return out;
}

bool StartsWith(const Parts &parts, const Parts &prefix) {
    if (prefix.size() > parts.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (parts[i] != prefix[i]) return false;
    return true;
}

char UpperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool HasDrive(const std::string &s) {
    return s.size() >= 2 && s[1] == ':' &&
           ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// The host entry of dir that a DOS path part (CP866) names.
bool FindEntry(const std::string &dir, const std::string &part, std::string &hostName) {
    const std::string bare = StripTrailingDots(part);
    if (OwnEntry(dir, bare, hostName)) return true;
    if (const DosDirEntry *e = EntryOfKey(dir, part, Spelling::Dos)) {
        hostName = e->hostName;
        return true;
    }
    const std::vector<DosDirEntry> *entries;
    if (NamedDosDirectory(dir, entries) == DosError::None) {
        const DosDirEntry *e = MatchEntry(*entries, part, Spelling::Dos);
        if (e) hostName = e->hostName;
        return e != nullptr;
    }
    // A directory that may be passed through but not read: try the likely
    // spellings directly.
    for (const std::string &candidate :
         {Cp866ToUtf8(part), Cp866ToUtf8(bare), AsciiLowerCase(Cp866ToUtf8(bare))}) {
        struct stat st;
        if (!candidate.empty() && lstat(JoinHostPath(dir, candidate).c_str(), &st) == 0) {
            hostName = candidate;
            return true;
        }
    }
    return false;
}

struct DosPath {
    char letter;
    std::string rest; // after the drive
    bool absolute;    // rest begins at the root
};

DosPath SplitDrive(const std::string &dos) {
    DosPath p{CurrentDriveLetter(), dos, false};
    if (HasDrive(dos)) {
        p.letter = UpperLetter(dos[0]);
        p.rest = dos.substr(2);
    }
    p.absolute = !p.rest.empty() && (p.rest[0] == '\\' || p.rest[0] == '/');
    return p;
}

// The DOS form of a DOS name: the parts that exist by their short names,
// the rest cut to 8.3 so that they name no other file. Relative names are
// made absolute on their drive.
std::string DosFormOfDos(const std::string &dos) {
    const DosPath p = SplitDrive(dos);
    std::vector<std::string> out; // DOS parts below the root
    Parts root, cur;
    bool onDisk = DriveKindOf(p.letter) == DriveKind::FileSystem &&
                  AbsoluteHostParts(DriveRootHost(p.letter), root);
    cur = root;
    if (onDisk && !p.absolute) {
        const std::string current = DriveCurrentHost(p.letter);
        onDisk = !current.empty() && AbsoluteHostParts(current, cur) && StartsWith(cur, root);
        if (onDisk)
            for (const std::string &part :
                 SplitOn(DosPathOnDrive(p.letter, current).substr(3), "\\"))
                if (!part.empty()) out.push_back(part);
    }
    std::size_t missing = 0; // parts past the last one found on disk
    for (const std::string &part : SplitOn(p.rest, "\\/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (missing > 0) {
                --missing;
                out.pop_back();
            } else if (cur.size() > root.size()) {
                cur.pop_back();
                out.pop_back();
            }
            continue;
        }
        if (onDisk && missing == 0) {
            const std::string dir = JoinParts(cur);
            std::string own;
            if (OwnEntry(dir, StripTrailingDots(part), own)) {
                out.push_back(StripTrailingDots(part));
                cur.push_back(std::move(own));
                continue;
            }
            if (const DosDirEntry *e = EntryOfKey(dir, part, Spelling::Dos)) {
                cur.push_back(e->hostName);
                out.push_back(e->dosName);
                continue;
            }
            const std::vector<DosDirEntry> *entries;
            if (NamedDosDirectory(dir, entries) == DosError::None) {
                if (const DosDirEntry *e = MatchEntry(*entries, part, Spelling::Dos)) {
                    cur.push_back(e->hostName);
                    out.push_back(e->dosName);
                    continue;
                }
                out.push_back(FreshShortName(*entries, Cp866ToUtf8(part)));
                ++missing;
                continue;
            }
            std::string hostName;
            if (FindEntry(JoinParts(cur), part, hostName)) {
                out.push_back(LoneShortName(hostName));
                cur.push_back(hostName);
                continue;
            }
        }
        out.push_back(ShortenDosPart(part));
        ++missing;
    }
    std::string result = std::string(1, p.letter) + ":\\";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i) result += '\\';
        result += out[i];
    }
    return result;
}

} // namespace

std::string DosPathOnDrive(char drive, const std::string &hostPath) {
    Parts parts;
    if (!AbsoluteHostParts(hostPath, parts)) return std::string();
    drive = UpperLetter(drive);
    if (drive != 'C' && DriveKindOf(drive) == DriveKind::FileSystem) {
        Parts root;
        AbsoluteHostParts(DriveRootHost(drive), root);
        if (StartsWith(parts, root)) return DosFormUnder(drive, root, parts);
    }
    return DosFormUnder('C', Parts(), parts);
}

std::string HostPathOf(const std::string &dosName) {
    if (dosName.empty()) return std::string();
    const DosPath p = SplitDrive(dosName);
    if (DriveKindOf(p.letter) != DriveKind::FileSystem) return std::string();
    Parts root, cur;
    if (!AbsoluteHostParts(DriveRootHost(p.letter), root)) return std::string();
    if (p.absolute) {
        cur = root;
    } else {
        const std::string current = DriveCurrentHost(p.letter);
        if (current.empty() || !AbsoluteHostParts(current, cur)) return std::string();
    }
    for (const std::string &part : SplitOn(p.rest, "\\/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (cur.size() > root.size()) cur.pop_back();
            continue;
        }
        std::string hostName;
        if (!FindEntry(JoinParts(cur), part, hostName)) return std::string();
        cur.push_back(hostName);
    }
    return JoinParts(cur);
}

std::string ExistingHostPath(const std::string &hostPath) {
    if (hostPath.empty() || HasDrive(hostPath) || hostPath.find('\\') != std::string::npos)
        return std::string();
    struct stat st;
    Parts parts;
    if (lstat(hostPath.c_str(), &st) != 0 || !AbsoluteHostParts(hostPath, parts))
        return std::string();
    return JoinParts(parts);
}

std::string ShortPathName(const std::string &hostPath) {
    if (hostPath.empty()) return std::string();
    if (HasDrive(hostPath)) return DosFormOfDos(hostPath);
    struct stat st;
    if (lstat(hostPath.c_str(), &st) != 0 && hostPath.find('\\') != std::string::npos &&
        !HostPathOf(hostPath).empty())
        return DosFormOfDos(hostPath); // not a host file but a relative DOS name
    Parts parts;
    if (!AbsoluteHostParts(hostPath, parts)) return ShortenDosPart(hostPath);
    return DosFormUnder('C', Parts(), parts);
}

std::string AbsolutePath(const std::string &path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}
