/*
 * Turns drive letters into host directories by position: the root at index i of the extra mounts
 * belongs to the letter i places after D:. The list is built anew for each question that needs it
 * and nothing is kept between calls, so a mount or unmount can shift the letters behind it. The
 * drive count and the root lookup share this one list, which tests can replace.
 */
#include "ui/dos/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "base/file_text.h"

namespace {

// Borrowed, not copied: a vector set here must outlive its use, until another pointer or nullptr
// is set.
const std::vector<std::string> *TestRoots = nullptr;

constexpr int DisketteDrives = 2; // A: and B:
constexpr int MaxExtraDrives = 26 - 3;

// /proc/self/mounts writes blanks, tabs, new lines and backslashes of mount
// points as octal escapes.
std::string UnescapeMountField(const std::string &s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound leaves room for three digits after the backslash; a shorter tail is copied as
        // it stands. "My\040Disk" becomes "My Disk", octal 40 being 32, the blank.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (oct.size() == 3 &&
                std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool UnderExtraMountArea(const std::string &mountPoint) {
    for (const char *area : {"/media", "/run/media", "/mnt"}) {
        const std::size_t n = std::strlen(area);
        // The area itself or a path below it counts; the '/' test keeps "/mnt2" from passing as
        // "/mnt".
        if (mountPoint.compare(0, n, area) == 0 && (mountPoint.size() == n || mountPoint[n] == '/'))
            return true;
    }
    return false;
}

std::vector<std::string> MachineExtraRoots() {
    std::vector<std::string> roots;
    std::string mounts;
    // An unreadable table means no extra drives; C: is unaffected.
    if (!ReadFileText("/proc/self/mounts", mounts)) mounts.clear();
    for (const std::string &line : TextLines(mounts)) {
        const std::vector<std::string> fields = LineWords(line); // device, mount point, ...
        if (fields.size() < 2) continue;
        // Unescaped only after the split, so that a blank in a mount point does not break the
        // field in two.
        const std::string mountPoint = UnescapeMountField(fields[1]);
        if (UnderExtraMountArea(mountPoint)) roots.push_back(mountPoint);
    }
    std::sort(roots.begin(), roots.end());
    // Stacked mounts repeat a mount point; unique drops only neighbours, hence the sort first.
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    if (roots.size() > MaxExtraDrives) roots.resize(MaxExtraDrives);
    return roots;
}

std::vector<std::string> ExtraRoots() {
    if (TestRoots) {
        std::vector<std::string> r = *TestRoots;
        // Cut to D: through Z: but not sorted, so the order given decides the letters.
        if (r.size() > MaxExtraDrives) r.resize(MaxExtraDrives);
        return r;
    }
    return MachineExtraRoots();
}

char Upper(char letter) {
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

} // namespace

int LogicalDriveCount() {
    return DisketteDrives + 1 + static_cast<int>(ExtraRoots().size());
}

char CurrentDriveLetter() {
    return 'C';
}

int FloppyDriveCount() {
    return 0;
}

char SingleFloppyLetter() {
    return 'A';
}

DriveKind DriveKindOf(char letter) {
    letter = Upper(letter);
    if (letter == 'A' || letter == 'B') return DriveKind::Diskette;
    if (letter < 'C' || letter > 'Z') return DriveKind::None;
    // C: always is: the mount table is read only for the letters after it.
    if (letter == 'C') return DriveKind::FileSystem;
    // With one extra root the count is 4: D: (3) passes, E: (4) does not.
    return letter - 'A' < LogicalDriveCount() ? DriveKind::FileSystem : DriveKind::None;
}

std::string DriveRootHost(char letter) {
    letter = Upper(letter);
    if (letter == 'C') return "/";
    if (letter < 'D' || letter > 'Z') return std::string();
    const std::vector<std::string> roots = ExtraRoots();
    const std::size_t i = static_cast<std::size_t>(letter - 'D');
    return i < roots.size() ? roots[i] : std::string();
}

std::string DriveCurrentHost(char letter) {
    if (Upper(letter) == 'C') return WorkingDirectory();
    return DriveRootHost(letter);
}

std::string WorkingDirectory() {
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
        // Only a buffer too small is worth another try; any other failure ends at once, and growth
        // stops after a try with 2 MiB.
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

void SetExtraDriveRootsForTests(const std::vector<std::string> *roots) {
    TestRoots = roots;
}
