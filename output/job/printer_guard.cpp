#include "output/job/printer_guard.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/page_store.h"
#include "output/job/print_choices.h"
#include "settings/settings.h"

namespace {

std::vector<std::string> RunTexts;

std::string DirectoryOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a chain of links ends at, whether or not the last one points at
// anything (the path itself when it is no link).
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) break;
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : DirectoryOf(path) + "/" + target;
    }
    return path;
}

bool SameDirectory(const std::string &a, const std::string &b) {
    char realA[PATH_MAX], realB[PATH_MAX];
    return realpath(DirectoryOf(a).c_str(), realA) && realpath(DirectoryOf(b).c_str(), realB) &&
           std::strcmp(realA, realB) == 0;
}

// Whether the path, its links followed, ends at the own file's name in any
// case. The directories are resolved only for a name that matches: most
// printer paths share no name with the program's files.
bool SameName(const std::string &followed, const std::string &own) {
    const std::string ownFollowed = FollowLinks(own);
    return strcasecmp(BaseOf(followed).c_str(), BaseOf(ownFollowed).c_str()) == 0 &&
           SameDirectory(followed, ownFollowed);
}

bool SameFileAs(const struct stat &st, const std::string &path) {
    struct stat other;
    return !path.empty() && stat(path.c_str(), &other) == 0 && other.st_dev == st.st_dev &&
           other.st_ino == st.st_ino;
}

// Whether a file is the text or one of the program's own; the store may have
// been made away from the working directory.
bool IsKeptFile(const struct stat &st, const std::string &textPath) {
    for (const std::string &p : {textPath, SettingsFileName, PrintChoicesFileName(),
                                 std::string(PageStoreFileName), std::string(PageStorePath())})
        if (SameFileAs(st, p)) return true;
    for (const std::string &p : RunTexts)
        if (p != textPath && SameFileAs(st, p)) return true;
    return false;
}

} // namespace

bool IsProtectedFile(const std::string &path, const std::string &textPath) {
    const std::string followed = FollowLinks(path);
    for (const std::string &own :
         {SettingsFileName, PrintChoicesFileName(), std::string(PageStoreFileName)})
        if (SameName(followed, own)) return true;
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && IsKeptFile(st, textPath);
}

void ProtectRunTexts(const std::vector<std::string> &paths) {
    RunTexts = paths;
}

bool IsProtectedOpenFile(int fd, const std::string &textPath) {
    struct stat st;
    return fstat(fd, &st) != 0 || IsKeptFile(st, textPath);
}
