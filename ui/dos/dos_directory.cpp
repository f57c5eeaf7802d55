#include "ui/dos/dos_directory.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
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
