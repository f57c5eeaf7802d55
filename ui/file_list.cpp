/*
 * Runs a pick list over one directory at a time. ChooseFile splits the mask with OpenMask and
 * reads the entries before it shows the window, then loops: draw, read a key, and change the
 * ListState or leave. The state holds the directory twice, as a host path for reading and as a DOS
 * path for display and for the result, so the two have to change together. Going into or out of a
 * directory works on a copy that replaces the state only on success.
 */
#include "ui/file_list.h"

#include <algorithm>
#include <vector>

#include "base/strings.h"
#include "ui/dos/dos_directory.h"
#include "ui/dos/dos_names.h"
#include "ui/dos/drives.h"
#include "ui/dos/pick_entries.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_output.h"

std::uint8_t FileListHighlightAttr = 0x0F;
bool FileListMoreIndicator = false;

namespace {

// The wanted number of columns; ChooseFile lowers it to what the window's width can hold.
int Columns = 4;

struct ListState {
    char drive;
    std::string rootHost; // the drive's root: no way up from there
    std::string hostDir;
    std::string dosDir; // "C:\" or "C:\DIR\SUB"
    std::string pattern;
    std::uint8_t filter;
    std::vector<PickEntry> entries;
    // An index into entries, while topRow counts rows: the first visible entry is topRow *
    // columns.
    int current = 0;
    int topRow = 0;
    // Geometry of the window's inner area.
    int width = 0, height = 0, columns = 1;
};

// Works on the text alone: "/a/b" gives "/a", and "/a" gives "/".
std::string ParentHost(const std::string &dir) {
    const std::size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return dir.substr(0, slash);
}

std::string ParentDos(const std::string &dir) {
    const std::size_t bs = dir.find_last_of('\\');
    // A backslash at index 2 is the root's own and has to stay: "C:\DIR" gives "C:\", but
    // "C:\DIR\SUB" gives "C:\DIR".
    if (bs == std::string::npos || bs <= 2) return dir.substr(0, 2) + "\\";
    return dir.substr(0, bs);
}

std::string InDos(const std::string &dir, const std::string &name) {
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// Whether this is the drive's root is told by comparing the two host paths as text, so both must
// be spelled alike.
int Read(ListState &s) {
    return ReadPickEntries(s.hostDir, s.hostDir == s.rootHost, s.pattern, s.filter, s.entries);
}

// Scrolls no further than needed: with height 10 and topRow 0, an entry in row 12 makes topRow 3.
void EnsureVisible(ListState &s) {
    const int row = s.current / s.columns;
    if (row < s.topRow) s.topRow = row;
    if (row >= s.topRow + s.height) s.topRow = row - s.height + 1;
}

int LastTopRow(const ListState &s) {
    // Rounded up, so a part-filled last row counts: 9 entries in 4 columns are 3 rows, and with
    // height 2 the last topRow is 1.
    const int rows = (static_cast<int>(s.entries.size()) + s.columns - 1) / s.columns;
    return std::max(0, rows - s.height);
}

// The directory's DOS name on the bottom frame line, its tail kept when it
// is too long; the frame drawn again first, so a longer name leaves nothing.
void DrawFrameLines(const ListState &s, Window w) {
    if (!w->framed || s.width < 1) return;
    WriteInWindow(
        std::string(static_cast<std::size_t>(s.width), static_cast<char>(w->frameChars[4])),
        s.height + 1, 1, w->frameAttr);
    // Leaves a space and at least one frame character on each side. Width 30 gives room 26; a path
    // of 40 keeps its last 23 characters behind the dots, and with its spaces takes columns 2 to
    // 29.
    const int room = s.width - 4;
    if (room > 3) {
        std::string path = s.dosDir;
        if (static_cast<int>(path.size()) > room)
            path = "..." + path.substr(path.size() - room + 3);
        path = " " + path + " ";
        WriteInWindow(path, s.height + 1, 1 + (s.width - static_cast<int>(path.size())) / 2,
                      w->frameAttr);
    }
    // Where nothing more lies that way the frame character is written instead, which wipes an
    // arrow left by an earlier draw.
    if (FileListMoreIndicator) {
        const bool above = s.topRow > 0;
        const bool below = s.topRow < LastTopRow(s);
        WriteInWindow(std::string(1, above ? '\x18' : static_cast<char>(w->frameChars[4])), 0,
                      s.width, w->frameAttr);
        WriteInWindow(std::string(1, below ? '\x19' : static_cast<char>(w->frameChars[4])),
                      s.height + 1, s.width, w->frameAttr);
    }
}

void Draw(const ListState &s, Window w) {
    const int n = static_cast<int>(s.entries.size());
    for (int r = 0; r < s.height; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            // Entries run across, then down: with 4 columns and topRow 2, the cell at r 1, c 3
            // shows entry 15. Cells past the last entry are filled with blanks, so a shorter
            // directory leaves no old names behind.
            const int i = (s.topRow + r) * s.columns + c;
            const std::string text =
                i < n ? PadRight(" " + s.entries[static_cast<std::size_t>(i)].label,
                                 FileListColumnWidth)
                      : std::string(FileListColumnWidth, ' ');
            WriteInWindow(Cut(text, FileListColumnWidth), r + 1, c * FileListColumnWidth + 1,
                          i == s.current ? FileListHighlightAttr : w->windowAttr);
        }
    }
    DrawFrameLines(s, w);
}

// The next entry after the current one, going round, whose name begins
// with the letter typed.
void JumpToLetter(ListState &s, char typed) {
    const int n = static_cast<int>(s.entries.size());
    const char wanted = UpperCaseChar(typed);
    // The last step comes back to the current entry, so the highlight stays put when no other
    // entry fits.
    for (int step = 1; step <= n; ++step) {
        const int i = (s.current + step) % n;
        const std::string &label = s.entries[static_cast<std::size_t>(i)].label;
        if (!label.empty() && UpperCaseChar(label[0]) == wanted) {
            s.current = i;
            return;
        }
    }
}

void Move(ListState &s, std::uint16_t key) {
    const int n = static_cast<int>(s.entries.size());
    const int page = s.height * s.columns;
    switch (key) {
    case Key::Left:
        if (s.current > 0) --s.current;
        break;
    case Key::Right:
        if (s.current + 1 < n) ++s.current;
        break;
    case Key::Up:
        if (s.current >= s.columns) s.current -= s.columns;
        break;
    case Key::Down:
        // With 10 entries in 4 columns, Down from entry 7 finds no entry 11 but a row below, so it
        // goes to 9; from 8, already in the last row, it stays.
        if (s.current + s.columns < n)
            s.current += s.columns;
        else if (s.current / s.columns < (n - 1) / s.columns)
            s.current = n - 1; // onto the short last row
        break;
    case Key::PgDn:
        s.current = std::min(n - 1, s.current + page);
        // The view moves by a full window along with the highlight, which so keeps its place on
        // the screen until an end of the list is reached.
        s.topRow = std::min(LastTopRow(s), s.topRow + s.height);
        break;
    case Key::PgUp:
        s.current = std::max(0, s.current - page);
        s.topRow = std::max(0, s.topRow - s.height);
        break;
    case Key::Home:
        s.current = 0;
        break;
    case Key::End:
        s.current = n - 1;
        break;
    default:
        break;
    }
    EnsureVisible(s);
}

// Into a subdirectory, or up with the one left highlighted. Gives a DosError
// code, or FileListEmpty for a drive's root emptied while the list was open;
// on failure the list stays where it was.
int ChangeDirectory(ListState &s, const PickEntry &entry) {
    ListState next = s;
    std::string cameFrom;
    if (entry.isParent) {
        // Only the way up sets this; it stays empty on the way down, so the search below is
        // skipped and the first entry is highlighted.
        cameFrom = s.hostDir.substr(s.hostDir.find_last_of('/') + 1);
        next.hostDir = ParentHost(s.hostDir);
        next.dosDir = ParentDos(s.dosDir);
    } else {
        next.hostDir = JoinHostPath(s.hostDir, entry.hostName);
        next.dosDir = InDos(s.dosDir, entry.dosName);
    }
    const int err = Read(next);
    if (err != DosError::None) return err;
    if (next.entries.empty()) return FileListEmpty;
    next.current = 0;
    next.topRow = 0;
    for (std::size_t i = 0; i < next.entries.size() && !cameFrom.empty(); ++i)
        if (next.entries[i].isDirectory && next.entries[i].hostName == cameFrom)
            next.current = static_cast<int>(i);
    EnsureVisible(next);
    // When called for Backspace, entry refers into s.entries, which this replaces: entry must not
    // be used after it.
    s = std::move(next);
    return DosError::None;
}

// Splits a mask into drive, directory and pattern and finds the directory.
int OpenMask(const std::string &mask, ListState &s) {
    std::string rest = mask;
    s.drive = CurrentDriveLetter();
    if (rest.size() >= 2 && rest[1] == ':') {
        s.drive = UpperCaseChar(rest[0]);
        rest = rest.substr(2);
    }
    switch (DriveKindOf(s.drive)) {
    case DriveKind::None:
        return DosError::InvalidDrive;
    case DriveKind::Diskette:
        return DosError::NotReady; // no diskette in the drive
    case DriveKind::FileSystem:
        break;
    }
    // "D:\TEXTS\*.TXT" is by now "\TEXTS\*.TXT", which splits into "\TEXTS" and "*.TXT". In "\*.*"
    // the part before the backslash is empty and means the root.
    const std::size_t bs = rest.find_last_of('\\');
    s.pattern = bs == std::string::npos ? rest : rest.substr(bs + 1);
    if (s.pattern.empty()) s.pattern = "*.*";
    if (bs == std::string::npos) {
        s.hostDir = DriveCurrentHost(s.drive);
    } else {
        const std::string dir = rest.substr(0, bs);
        s.hostDir = HostPathOf(std::string(1, s.drive) + ":" + (dir.empty() ? "\\" : dir));
    }
    s.rootHost = DriveRootHost(s.drive);
    if (s.hostDir.empty()) return DosError::PathNotFound;
    s.dosDir = DosPathOnDrive(s.drive, s.hostDir);
    if (s.dosDir.empty()) return DosError::PathNotFound;
    if (s.dosDir[0] != s.drive) { // the path left the drive's file system: it is on C:
        s.drive = s.dosDir[0];
        // Read and the way up go by the root of the drive now shown, so it has to change with the
        // letter.
        s.rootHost.assign(1, '/');
    }
    return DosError::None;
}

} // namespace

int SetFileListColumns(int count) {
    Columns = std::max(1, count);
    return Columns * FileListColumnWidth;
}

int ChooseFile(const std::string &mask, std::uint8_t attributeFilter, Window window,
               std::string &name) {
    name.clear();
    ListState s;
    s.filter = attributeFilter;
    int err = OpenMask(mask, s);
    // Errors up to here return directly because no window is shown yet; once it is, every way out
    // has to pass HideTopWindow.
    if (err == DosError::None) err = Read(s);
    if (err != DosError::None) return err;
    if (NothingToPick(s.entries)) return FileListEmpty;

    if (!window || !ShowWindow(window)) return DosError::OutOfMemory;
    HideCursor();
    // Taken after ShowWindow, since the size comes from Video's current window and not from the
    // one passed in.
    s.width = Video.window.x2 - Video.window.x1 + 1;
    s.height = Video.window.y2 - Video.window.y1 + 1;
    // A width of 62 holds 4 columns of 15; a window narrower than one column still gets one, which
    // keeps the divisions by columns valid.
    s.columns = std::max(1, std::min(Columns, s.width / FileListColumnWidth));

    int result = FileListDone;
    for (;;) {
        Draw(s, window);
        const std::uint16_t key = ReadKeyCode();
        const std::uint8_t ch = Key::CharOf(key);
        if (ch == Key::CharOf(Key::Esc)) break; // nothing chosen
        if (ch == Key::CharOf(Key::Enter)) {
            const PickEntry entry = s.entries[static_cast<std::size_t>(s.current)];
            if (!entry.isDirectory) {
                name = InDos(s.dosDir, entry.dosName);
                if (entry.dosName.find('.') == std::string::npos) name += '.';
                break;
            }
            err = ChangeDirectory(s, entry);
            if (err != DosError::None) {
                result = err;
                break;
            }
        } else if (ch == Key::CharOf(Key::Backspace)) {
            if (!s.entries.empty() && s.entries[0].isParent) {
                err = ChangeDirectory(s, s.entries[0]);
                if (err != DosError::None) {
                    result = err;
                    break;
                }
            }
        } else if (ch > 0x20 && ch != 0xFF) {
            JumpToLetter(s, static_cast<char>(ch));
            EnsureVisible(s);
        } else {
            Move(s, key);
        }
    }
    HideTopWindow();
    return result;
}
