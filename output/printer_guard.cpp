/*
 * Decides whether a printer destination is really the text being printed or one of the program's
 * own files. A path is compared by name with the program's files, which also catches one that does
 * not exist yet, and then by device and inode, which catches hard links under other names. An open
 * descriptor has only the second test. Both also check the list last given to ProtectRunTexts.
 */
#include "output/printer_guard.h"

#include <climits>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/page_store.h"
#include "output/print_choices.h"
#include "settings/settings.h"

namespace {

std::vector<std::string> RunTexts;

std::string DirectoryOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/x" gives "/", not an empty string; a bare "x" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a path ends up once its links are followed, whether or not the last
// one points at anything: the real directory and the last name.
bool Resolve(std::string path, std::string &dir, std::string &base) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        // readlink writes no terminator, so one byte is kept back for it.
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) break;
        target[n] = '\0';
        // A relative target counts from the link's own directory: /a/b pointing to c becomes /a/c.
        path = target[0] == '/' ? std::string(target) : DirectoryOf(path) + "/" + target;
    }
    char real[PATH_MAX];
    // Only the directory must exist; realpath on the whole path would fail for a file not yet
    // made.
    if (!realpath(DirectoryOf(path).c_str(), real)) return false;
    dir = real;
    base = BaseOf(path);
    return true;
}

bool SameName(const std::string &path, const std::string &own) {
    std::string d1, b1, d2, b2;
    return Resolve(path, d1, b1) && Resolve(own, d2, b2) && d1 == d2 &&
           strcasecmp(b1.c_str(), b2.c_str()) == 0;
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
        if (SameFileAs(st, p)) return true;
    return false;
}

} // namespace

bool IsProtectedFile(const std::string &path, const std::string &textPath) {
    for (const std::string &own :
         {SettingsFileName, PrintChoicesFileName(), std::string(PageStoreFileName)})
        if (SameName(path, own)) return true;
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && IsKeptFile(st, textPath);
}

void ProtectRunTexts(const std::vector<std::string> &paths) {
    // Replaces the earlier list rather than adding to it.
    RunTexts = paths;
}

bool IsProtectedOpenFile(int fd, const std::string &textPath) {
    struct stat st;
    // A descriptor that cannot be examined counts as protected.
    return fstat(fd, &st) != 0 || IsKeptFile(st, textPath);
}
