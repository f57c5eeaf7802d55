/*
 * Translates between host paths and DOS paths in both directions. Towards DOS, AbsoluteHostParts
 * makes the path absolute and DosFormUnder looks up the short name of each part in its directory.
 * Towards the host, HostPathOf starts at the drive's root or current directory and lets FindEntry
 * pick the entry for each part. ShortPathName sends a DOS name to the host and back, so different
 * spellings of a file come out alike; one that leads nowhere is shortened as text by
 * NormalizeUnresolvedDos.
 */
#include "ui/dos_names.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "ui/cp866.h"
#include "ui/dos_directory.h"
#include "ui/drives.h"
#include "ui/short_names.h"
#include "ui/strings.h"

namespace {

using Parts = std::vector<std::string>;

// Empty pieces are kept, so "/a" gives "" and "a"; the callers skip them.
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

// No parts at all give "/", the root itself.
std::string JoinParts(const Parts &parts) {
    std::string out = "/";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

// lstat looks at the link itself, where stat would follow it to the target.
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
    // An empty path counts as relative and stands for the working directory.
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
                // The call replaces out with the parts of the target, and the pop below then takes
                // its parent: with /a/l linked to /x/y, "/a/l/.." becomes /x. The resolved path
                // holds no ".." or links, so the recursion goes one level deep. For a link that
                // cannot be resolved just its own name is dropped.
                if (realpath(cur.c_str(), resolved)) AbsoluteHostParts(resolved, out);
            }
            // At the root there is nothing to drop, so ".." stays there.
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return true;
}

// The short name of a host entry, from its directory's listing when that
// can be read, else as the name alone would get it.
std::string ShortNameIn(const std::string &dir, const std::string &hostName) {
    std::vector<DosDirEntry> entries;
    if (ListDosDirectory(dir, false, entries) == DosError::None)
        for (const DosDirEntry &e : entries)
            if (e.hostName == hostName) return e.dosName;
    // Also reached when the directory was read but lacks the name, as for a file that does not
    // exist yet.
    return LoneShortName(hostName);
}

// Parts must begin with root, whose names are left out of the result: with the root /media/usb on
// D:, /media/usb/docs becomes "D:\DOCS".
std::string DosFormUnder(char letter, const Parts &root, const Parts &parts) {
    std::string out = std::string(1, letter) + ":\\";
    std::string dir = JoinParts(root);
    for (std::size_t i = root.size(); i < parts.size(); ++i) {
        if (i > root.size()) out += '\\';
        out += ShortNameIn(dir, parts[i]);
        // The walk goes on by host names while out collects short ones, since the next listing
        // needs the real directory.
        dir = JoinHostPath(dir, parts[i]);
    }
    return out;
}

// Whole parts are compared, so /media/usb is no prefix of /media/usb2.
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

std::string StripTrailingDots(const std::string &s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == '.')
        --n;
    return s.substr(0, n);
}

// Bytes outside A to Z stay untouched, which leaves multi-byte UTF-8 characters whole.
std::string LowerAscii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The host entry of dir that a DOS path part (CP866) names: its short
// name, else its long name as written, else its long name in any case.
bool FindEntry(const std::string &dir, const std::string &part, std::string &hostName) {
    const std::string bare = StripTrailingDots(part); // "README." is README
    std::vector<DosDirEntry> entries;
    if (ListDosDirectory(dir, false, entries) == DosError::None) {
        // Short names of all entries are tried before any long name, so a name taken from the file
        // list leads back to the entry it was shown for.
        const std::string wanted = UpperCase(bare);
        for (const DosDirEntry &e : entries)
            if (e.dosName == wanted) return hostName = e.hostName, true;
        std::vector<std::string> longForms(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            bool lossless;
            longForms[i] = HostNameToCp866(entries[i].hostName, lossless);
            // The raw comparison accepts a part written in the host's own bytes. Exact case goes
            // before the search in any case, so of two names that differ in case alone the one as
            // written wins.
            if (entries[i].hostName == part || longForms[i] == part)
                return hostName = entries[i].hostName, true;
        }
        const std::string wantedLong = UpperCase(part);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (UpperCase(longForms[i]) == wantedLong) return hostName = entries[i].hostName, true;
        return false;
    }
    // A directory that may be passed through but not read: try the likely
    // spellings directly.
    for (const std::string &candidate :
         {Cp866ToUtf8(part), Cp866ToUtf8(bare), LowerAscii(Cp866ToUtf8(bare))}) {
        struct stat st;
        // An empty candidate, as a part made of dots alone leaves, names no entry. With lstat a
        // link counts as found even when its target is gone.
        if (!candidate.empty() && lstat(JoinHostPath(dir, candidate).c_str(), &st) == 0)
            return hostName = candidate, true;
    }
    return false;
}

// The DOS form of a DOS name that names nothing on disk: made absolute on
// its drive, each part cut to 8.3 and upper-cased.
std::string NormalizeUnresolvedDos(const std::string &dos) {
    char letter = CurrentDriveLetter();
    std::string rest = dos;
    if (HasDrive(dos)) {
        letter = UpperLetter(dos[0]);
        rest = dos.substr(2);
    }
    Parts parts;
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        const std::string current = DriveCurrentHost(letter);
        // A diskette drive has no current directory, so "A:X.TXT" starts at the root and becomes
        // "A:\X.TXT".
        if (!current.empty()) {
            const std::string base = DosPathOnDrive(letter, current);
            // Skips the drive, colon and backslash. What follows is in short form already and is
            // not shortened again.
            for (const std::string &p : SplitOn(base.substr(3), "\\"))
                if (!p.empty()) parts.push_back(p);
        }
    }
    for (const std::string &p : SplitOn(rest, "\\/")) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        // A missing "C:\new\long file.text" becomes "C:\NEW\LONGFI~1.TEX".
        parts.push_back(ShortenDosPart(p));
    }
    std::string out = std::string(1, letter) + ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

} // namespace

std::string DosPathOnDrive(char drive, const std::string &hostPath) {
    Parts parts;
    // Fails only for a relative path when the working directory is unknown.
    if (!AbsoluteHostParts(hostPath, parts)) return std::string();
    drive = UpperLetter(drive);
    if (drive != 'C' && DriveKindOf(drive) == DriveKind::FileSystem) {
        Parts root;
        AbsoluteHostParts(DriveRootHost(drive), root);
        // A path outside the drive's root falls through to C:, which holds the whole file system:
        // /home asked for on D: gives "C:\HOME".
        if (StartsWith(parts, root)) return DosFormUnder(drive, root, parts);
    }
    return DosFormUnder('C', Parts(), parts);
}

std::string HostPathOf(const std::string &dosName) {
    if (dosName.empty()) return std::string();
    char letter = CurrentDriveLetter();
    std::string rest = dosName;
    if (HasDrive(dosName)) {
        letter = UpperLetter(dosName[0]);
        rest = dosName.substr(2);
    }
    // Diskette drives and unused letters have no host directory to search.
    if (DriveKindOf(letter) != DriveKind::FileSystem) return std::string();
    Parts root, cur;
    if (!AbsoluteHostParts(DriveRootHost(letter), root)) return std::string();
    // A bare "C:" leaves rest empty and so means the current directory.
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
        cur = root;
    } else {
        const std::string current = DriveCurrentHost(letter);
        if (current.empty() || !AbsoluteHostParts(current, cur)) return std::string();
    }
    for (const std::string &part : SplitOn(rest, "\\/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // The drive's root is the floor: "D:\.." stays at the mount point instead of climbing
            // into the directories above it.
            if (cur.size() > root.size()) cur.pop_back();
            continue;
        }
        std::string hostName;
        // One part that is not found fails the whole name, the last part included, so a file yet
        // to be created gives an empty result.
        if (!FindEntry(JoinParts(cur), part, hostName)) return std::string();
        cur.push_back(hostName);
    }
    return JoinParts(cur);
}

std::string ShortPathName(const std::string &hostPath) {
    if (hostPath.empty()) return std::string();
    if (HasDrive(hostPath)) {
        const std::string host = HostPathOf(hostPath);
        if (!host.empty()) return DosPathOnDrive(UpperLetter(hostPath[0]), host);
        return NormalizeUnresolvedDos(hostPath);
    }
    struct stat st;
    // The disk is asked first because a host name may itself contain a backslash; only when no
    // such file exists is the text tried as a DOS name.
    if (lstat(hostPath.c_str(), &st) != 0 && hostPath.find('\\') != std::string::npos) {
        // Not a host file; perhaps a relative DOS name.
        const std::string host = HostPathOf(hostPath);
        if (!host.empty()) return DosPathOnDrive(CurrentDriveLetter(), host);
    }
    Parts parts;
    if (!AbsoluteHostParts(hostPath, parts)) return UpperCase(ShortenDosPart(hostPath));
    return DosFormUnder('C', Parts(), parts);
}
