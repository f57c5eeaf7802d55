#include "ui/dos/dos_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "ui/dos/drives.h"
#include "ui/dos/short_names.h"

namespace {

// The page store's file, kept in the working directory while the program runs.
constexpr const char *PageStoreName = "PAMFLEXP.$@$";

// Short names handed out so far, per directory (host path), for the run.
std::map<std::string, std::map<std::string, std::string>> &GivenNames() {
    static std::map<std::string, std::map<std::string, std::string>> names;
    return names;
}

// A directory's entries as last read, with what tells whether it changed.
struct Listing {
    dev_t dev;
    ino_t ino;
    timespec mtime, ctime;
    timespec readAt; // the coarse clock's tick when it had been read
    bool settled;    // read in a later tick than its last change
    std::vector<DosDirEntry> entries;
};

std::map<std::string, Listing> &Listings() {
    static std::map<std::string, Listing> listings;
    return listings;
}

bool SameTime(const timespec &a, const timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A change stamps the directory with the kernel's coarse clock. A listing
// read in a later tick than the directory's last change cannot have missed
// one: any change after it bears a later time. One read in the same tick may
// have, so it is not taken again. Times in whole seconds (a file system that
// keeps no finer ones) need the next second but one.
bool SettledBefore(const timespec &changed, const timespec &now) {
    if (changed.tv_nsec == 0) return changed.tv_sec + 2 <= now.tv_sec;
    return changed.tv_sec < now.tv_sec ||
           (changed.tv_sec == now.tv_sec && changed.tv_nsec < now.tv_nsec);
}

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

std::string JoinHostPath(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

int DosErrorOf(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return DosError::PathNotFound;
    case EACCES:
    case EPERM:
        return DosError::AccessDenied;
    case ENOMEM:
        return DosError::OutOfMemory;
    default:
        return DosError::ReadFault;
    }
}

std::uint8_t DosAttributesOf(const std::string &hostDir, const std::string &hostName) {
    const std::string path = JoinHostPath(hostDir, hostName);
    std::uint8_t attr = 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        attr = DosAttr::System; // a link to nothing
    } else if (S_ISDIR(st.st_mode)) {
        attr = DosAttr::Directory;
    } else if (S_ISREG(st.st_mode)) {
        // Without any write permission bit a file reads as read-only also to
        // the super-user, who could write it all the same.
        const bool writable = access(path.c_str(), W_OK) == 0 && (st.st_mode & 0222) != 0;
        attr = writable ? DosAttr::Archive : DosAttr::ReadOnly;
    } else {
        attr = DosAttr::System;
    }
    if (!hostName.empty() && hostName[0] == '.') attr |= DosAttr::Hidden;
    if (hostName == PageStoreName && SameFile(hostDir, WorkingDirectory())) attr |= DosAttr::Hidden;
    return attr;
}

int ListDosDirectory(const std::string &hostDir, bool withAttributes,
                     std::vector<DosDirEntry> &entries) {
    entries.clear();
    DIR *d = opendir(hostDir.c_str());
    if (!d) return DosErrorOf(errno);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent *e = readdir(d);
        if (!e) break;
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    const int readErr = errno;
    closedir(d);
    if (readErr != 0) return DosErrorOf(readErr);

    std::sort(names.begin(), names.end());
    std::map<std::string, std::string> &given = GivenNames()[hostDir];
    const std::vector<std::string> shortNames = AssignShortNames(names, given);
    given.clear();
    entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        given.emplace(names[i], shortNames[i]);
        DosDirEntry entry{names[i], shortNames[i], 0};
        if (withAttributes) entry.attr = DosAttributesOf(hostDir, names[i]);
        entries.push_back(std::move(entry));
    }
    return DosError::None;
}

namespace {
// One read in the tick of a change is as good as a fresh one only until the
// tick in which it was done is over: a look a moment later could not tell
// the difference.
bool StillValid(const Listing &l, const struct stat &st, const timespec &now) {
    return (l.settled || SameTime(l.readAt, now)) && l.dev == st.st_dev && l.ino == st.st_ino &&
           SameTime(l.mtime, st.st_mtim) && SameTime(l.ctime, st.st_ctim);
}

void Stamp(Listing &l, const struct stat &st, const timespec &now) {
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.ctime = st.st_ctim;
    clock_gettime(CLOCK_REALTIME_COARSE, &l.readAt);
    l.settled = SettledBefore(st.st_mtim, now) && SettledBefore(st.st_ctim, now);
}

// Whether the names of a key meet no others in a directory of count
// entries. A short name of any other key differs from ours in the letters
// of the keys, except where one key is the other's beginning and the
// other's aliases keep no more letters than ours has: a number of the
// alias never passes twice the entries, and the more digits it has the
// fewer letters it keeps.
bool KeySetsApart(const std::string &key, std::size_t count) {
    if (key.size() >= AliasKeyLength) return true;
    std::size_t digits = 1;
    for (std::size_t n = 2 * count + 1; n >= 10; n /= 10)
        ++digits;
    return digits < 7 && 7 - digits > key.size();
}

// Listings of the names of one alias key, by directory and key.
std::map<std::string, Listing> &ClassListings() {
    static std::map<std::string, Listing> listings;
    return listings;
}
} // namespace

int NamedDosClass(const std::string &hostDir, const std::string &key,
                  const std::vector<DosDirEntry> *&entries) {
    entries = nullptr;
    struct stat st;
    if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::ReadFault;
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const auto whole = Listings().find(hostDir);
    if (whole != Listings().end() && StillValid(whole->second, st, now)) {
        entries = &whole->second.entries;
        return DosError::None;
    }
    auto &listings = ClassListings();
    const std::string at = hostDir + '\0' + key;
    auto it = listings.find(at);
    if (it != listings.end() && StillValid(it->second, st, now)) {
        entries = &it->second.entries;
        return DosError::None;
    }
    if (it != listings.end()) listings.erase(it);

    DIR *d = opendir(hostDir.c_str());
    if (!d) return DosErrorOf(errno);
    std::vector<std::string> names;
    std::size_t count = 0;
    for (;;) {
        errno = 0;
        const dirent *e = readdir(d);
        if (!e) break;
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ++count;
        const std::size_t length = std::strlen(name);
        if (HostNameHasAliasKey(name, length, key)) names.emplace_back(name, length);
    }
    const int readErr = errno;
    closedir(d);
    if (readErr != 0) return DosErrorOf(readErr);
    if (!KeySetsApart(key, count)) return DosError::ReadFault;

    std::sort(names.begin(), names.end());
    std::map<std::string, std::string> &given = GivenNames()[hostDir];
    // As a whole listing would, the names of this key that are gone are
    // forgotten. A name given before to one of another key that begins
    // with this key (an alias of a directory once far more crowded) may
    // meet ours.
    for (auto g = given.begin(); g != given.end();) {
        if (AliasKeyOfHostName(g->first.data(), g->first.size()) != key) {
            if (g->second.compare(0, key.size(), key) == 0) return DosError::ReadFault;
            ++g;
        } else if (!std::binary_search(names.begin(), names.end(), g->first)) {
            g = given.erase(g);
        } else {
            ++g;
        }
    }
    const std::vector<std::string> shortNames = AssignShortNames(names, given);
    // A short name that does not begin with the key may meet names of others.
    for (const std::string &n : shortNames)
        if (n.compare(0, key.size(), key) != 0) return DosError::ReadFault;
    Listing l{};
    l.entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        given[names[i]] = shortNames[i];
        l.entries.push_back(DosDirEntry{names[i], shortNames[i], 0});
    }
    Stamp(l, st, now);
    Listing &kept = listings[at];
    kept = std::move(l);
    entries = &kept.entries;
    return DosError::None;
}

int NamedDosDirectory(const std::string &hostDir, const std::vector<DosDirEntry> *&entries) {
    entries = nullptr;
    struct stat st;
    const bool known = stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    timespec now;
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    auto &listings = Listings();
    auto it = listings.find(hostDir);
    if (known && it != listings.end() && StillValid(it->second, st, now)) {
        entries = &it->second.entries;
        return DosError::None;
    }
    Listing l{};
    const int rc = ListDosDirectory(hostDir, false, l.entries);
    if (rc != DosError::None || !known) {
        if (it != listings.end()) listings.erase(it);
        if (rc != DosError::None) return rc;
        static std::vector<DosDirEntry> unkept;
        unkept = std::move(l.entries);
        entries = &unkept;
        return rc;
    }
    Stamp(l, st, now);
    Listing &kept = listings[hostDir];
    kept = std::move(l);
    entries = &kept.entries;
    return DosError::None;
}
