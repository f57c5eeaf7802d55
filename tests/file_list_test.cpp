#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"
#include "ui/dos/dos_directory.h"
#include "ui/dos/dos_names.h"
#include "ui/file_list.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

// The directory window as the program builds it: (9,9)-(70,20), inner area
// columns 10 to 69, rows 10 to 19.
Window ListWindow() {
    static Window w = nullptr;
    if (!w) {
        SetFrameChars("╔╚╗╝═║"_cp);
        SetShadow(true);
        SetExplode(true, 10, false);
        const int width = SetFileListColumns(4) + 2;
        const int x1 = (80 - width) / 2;
        CreateWindow(w, x1, 9, x1 + width - 1, 20, true, true, false, 0x17, 0x1F, 0x1F,
                     " Каталог "_cp);
    }
    return w;
}

// The screen as it stood when the key script ran out; then Esc.
VideoState Shot;
void SnapThenEsc() {
    Shot = Video;
    HeadlessPushKey(Key::Esc);
}
std::string ShotRow(int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c)
        s += static_cast<char>(Shot.cells[row - 1][c - 1].ch);
    return Cp866ToUtf8(s);
}
std::uint8_t ShotAttr(int col, int row) {
    return Shot.cells[row - 1][col - 1].attr;
}

// Four slots of 15 on a row, from column 10.
std::string Slots(std::initializer_list<const char *> labels) {
    std::string row;
    for (const char *l : labels)
        row += PadRight(std::string(" ") + l, 15);
    return PadRight(row, 60);
}

class FileList : public ::testing::Test {
  protected:
    TempTree tree;
    std::string rootDos;

    void SetUp() override {
        tree.Dir("alpha");
        tree.File("alpha/inner.txt");
        tree.Dir("Beta Dir");
        tree.Dir(".git");
        for (const char *f :
             {"notes.txt", "README", "prog.exe", "zeta.txt", ".hidden", "PAMFLEXP.$@$"})
            tree.File(f);
        tree.Enter();
        rootDos = ShortPathName(tree.root);
        HeadlessOnEmpty(SnapThenEsc);
    }
    void TearDown() override {
        HeadlessOnEmpty(nullptr);
        SetExtraDriveRootsForTests(nullptr);
        FileListMoreIndicator = false;
    }
    int Choose(std::initializer_list<std::uint16_t> keys, std::string &name,
               const std::string &mask = "C:*.*") {
        HeadlessPushKeys(keys);
        return ChooseFile(mask, 0x21, ListWindow(), name);
    }
};

TEST_F(FileList, ShowsDirectoriesFirstThenFilesInFourColumns) {
    EXPECT_EQ(SetFileListColumns(4), 60);
    const Cell before = CellAt(10, 10);
    std::string name = "old";
    EXPECT_EQ(Choose({}, name), FileListDone);
    EXPECT_EQ(name, ""); // Esc
    // Hidden files, hidden directories and the page store are not listed;
    // no more-entries arrows: the frame is plain.
    const ScreenRect list = {9, 9, 70, 19};
    EXPECT_EQ(WindowText(Shot, list), R"(
╔═════════════════════════ Каталог ══════════════════════════╗
║ ..\            ALPHA\         BETADI~1\      NOTES.TXT     ║
║ PROG.EXE       README         ZETA.TXT                     ║
║                                                            ║
║                                                            ║
║                                                            ║
║                                                            ║
║                                                            ║
║                                                            ║
║                                                            ║
║                                                            ║
)");
    // The first entry is highlighted across its column (#), in the list's
    // colours (.) inside the frame's (f).
    EXPECT_EQ(WindowAttrs(Shot, {9, 9, 70, 11}, {{0x17, '.'}, {0x0F, '#'}, {0x1F, 'f'}}), R"(
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
f###############.............................................f
f............................................................f
)");
    // The directory's DOS name stands on the bottom frame.
    EXPECT_NE(ShotRow(20, 10, 69).find(" " + Cp866ToUtf8(rootDos) + " "), std::string::npos);
    // Gone again, with the screen under it.
    EXPECT_EQ(ShownWindowCount(), 0);
    EXPECT_EQ(CellAt(10, 10), before);
}

TEST_F(FileList, KeysChooseFiles) {
    using namespace Key;
    const std::uint16_t enter = Enter, bs = Backspace;
    // Entries: 0 ..\  1 ALPHA\  2 BETADI~1\  3 NOTES.TXT / 4 PROG.EXE  5 README  6 ZETA.TXT
    struct Case {
        const char *what;
        std::vector<std::uint16_t> keys;
        std::string chosen; // after the directory's DOS name; empty: Esc
    } cases[] = {
        {"right to a file", {Right, Right, Right, enter}, "\\NOTES.TXT"},
        {"down a row", {Down, enter}, "\\PROG.EXE"},
        {"down onto a short last row", {Right, Right, Right, Down, enter}, "\\ZETA.TXT"},
        {"up and left", {End, Up, Left, enter, Right, enter}, "\\ALPHA\\INNER.TXT"},
        {"no move past the ends",
         {Left, Up, Home, Right, enter, Right, Right, enter},
         "\\ALPHA\\INNER.TXT"},
        {"end", {End, Right, Down, enter}, "\\ZETA.TXT"},
        {"home", {End, Home, Right, Right, Right, enter}, "\\NOTES.TXT"},
        {"no extension gets a dot", {Char('r'), enter}, "\\README."},
        {"letters go round", {Char('z'), Char('N'), enter}, "\\NOTES.TXT"},
        {"into a subdirectory", {Right, enter, Right, enter}, "\\ALPHA\\INNER.TXT"},
        {"back up with Enter", {Right, enter, enter, Right, Right, Right, enter}, "\\PROG.EXE"},
        {"back up with Backspace", {Right, Right, enter, bs, Right, enter}, "\\NOTES.TXT"},
        {"esc after moving", {Down, Right}, ""},
    };
    for (const Case &c : cases) {
        for (std::uint16_t k : c.keys)
            HeadlessPushKey(k);
        std::string name;
        EXPECT_EQ(ChooseFile("C:*.*", 0x21, ListWindow(), name), FileListDone) << c.what;
        EXPECT_EQ(name, c.chosen.empty() ? "" : rootDos + c.chosen) << c.what;
        if (!name.empty()) {
            EXPECT_NE(HostPathOf(name), "") << name;
        }
        EXPECT_EQ(ShownWindowCount(), 0) << c.what;
        HeadlessClearKeys();
    }
}

TEST_F(FileList, LongListsScrollAndPage) {
    tree.Dir("many");
    for (int i = 0; i < 100; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "many/f%03d.txt", i);
        tree.File(n);
    }
    tree.Enter("many");
    FileListMoreIndicator = true;
    std::string name;
    // 101 entries with the way up: 26 rows of 4, 10 of them shown.
    Choose({Key::PgDn}, name);
    EXPECT_EQ(ShotRow(10, 10, 69), Slots({"F039.TXT", "F040.TXT", "F041.TXT", "F042.TXT"}));
    EXPECT_EQ(ShotAttr(10, 10), 0x0F);
    EXPECT_EQ(ShotRow(9, 69, 69), "↑");
    EXPECT_EQ(ShotRow(20, 69, 69), "↓");

    Choose({Key::End}, name);
    EXPECT_EQ(ShotRow(10, 10, 69), Slots({"F063.TXT", "F064.TXT", "F065.TXT", "F066.TXT"}));
    EXPECT_EQ(ShotRow(19, 10, 69), Slots({"F099.TXT"}));
    EXPECT_EQ(ShotAttr(10, 19), 0x0F);
    EXPECT_EQ(ShotRow(20, 69, 69), "═");

    Choose({Key::End, Key::PgUp}, name);
    EXPECT_EQ(ShotRow(10, 10, 69), Slots({"F023.TXT", "F024.TXT", "F025.TXT", "F026.TXT"}));
    EXPECT_EQ(ShotRow(19, 10, 24), PadRight(" F059.TXT", 15));
    EXPECT_EQ(ShotAttr(10, 19), 0x0F);

    // Scrolling a row at a time.
    Choose({Key::Home, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down,
            Key::Down, Key::Down, Key::Down},
           name);
    EXPECT_EQ(ShotRow(10, 10, 69), Slots({"F003.TXT", "F004.TXT", "F005.TXT", "F006.TXT"}));
    EXPECT_EQ(ShotAttr(10, 19), 0x0F); // F039, on the bottom row

    Choose({Key::PgDn, Key::Enter}, name);
    EXPECT_EQ(name, ShortPathName(tree.Path("many")) + "\\F039.TXT");
}

TEST_F(FileList, MaskPicksFilesButListsEveryDirectory) {
    std::string name;
    EXPECT_EQ(Choose({}, name, "C:*.TXT"), FileListDone);
    EXPECT_EQ(ShotRow(10, 10, 69), Slots({"..\\", "ALPHA\\", "BETADI~1\\", "NOTES.TXT"}));
    EXPECT_EQ(ShotRow(11, 10, 69), Slots({"ZETA.TXT"}));
    // A directory in the mask, in any case, lists that directory.
    EXPECT_EQ(Choose({Key::End, Key::Enter}, name, rootDos + "\\alpha\\*.*"), FileListDone);
    EXPECT_EQ(name, rootDos + "\\ALPHA\\INNER.TXT");
}

TEST_F(FileList, AtADrivesRootThereIsNoWayUp) {
    const std::vector<std::string> roots = {tree.root};
    SetExtraDriveRootsForTests(&roots);
    std::string name;
    EXPECT_EQ(Choose({Key::Right, Key::Right, Key::Enter}, name, "D:*.*"), FileListDone);
    EXPECT_EQ(name, "D:\\NOTES.TXT");
    EXPECT_EQ(Choose({Key::Enter, Key::Enter, Key::Enter, Key::End, Key::Enter}, name, "D:*.*"),
              FileListDone);
    EXPECT_EQ(name, "D:\\ALPHA\\INNER.TXT");
}

TEST_F(FileList, ResultCodes) {
    std::string name = "old";
    // Nothing but the way up: nothing to list, and no window shown.
    tree.Dir("empty");
    tree.Dir("hidden only");
    tree.File("hidden only/.profile");
    for (const char *dir : {"empty", "hidden only"}) {
        tree.Enter(dir);
        EXPECT_EQ(Choose({}, name), FileListEmpty) << dir;
        EXPECT_EQ(name, "");
        EXPECT_EQ(ShownWindowCount(), 0);
    }
    tree.Enter();
    // The diskette drives hold no diskette; letters past the last drive are no drive.
    EXPECT_EQ(Choose({}, name, "A:*.*"), DosError::NotReady);
    EXPECT_EQ(Choose({}, name, "b:*.*"), DosError::NotReady);
    EXPECT_EQ(Choose({}, name, "Q:*.*"), DosError::InvalidDrive);
    EXPECT_EQ(Choose({}, name, "C:\\NO\\SUCH\\*.*"), DosError::PathNotFound);
    EXPECT_EQ(ShownWindowCount(), 0);
}

// A directory that vanishes between the listing and the Enter on it is a
// read error: the list closes with the code.
std::string Doomed;
void RemoveThenEnter() {
    rmdir(Doomed.c_str());
    HeadlessPushKey(Key::Enter);
}

TEST_F(FileList, DirectoryGoneMeanwhileIsAReadError) {
    Doomed = tree.Dir("doomed");
    HeadlessOnEmpty(RemoveThenEnter);
    std::string name = "old";
    // ..\ ALPHA\ BETADI~1\ DOOMED\: three to the right.
    EXPECT_EQ(Choose({Key::Right, Key::Right, Key::Right}, name), DosError::PathNotFound);
    EXPECT_EQ(name, "");
    EXPECT_EQ(ShownWindowCount(), 0);
}

// A drive's root emptied while the list shows a directory in it: the way
// up finds nothing to list, and the list ends as for an empty drive.
void EmptyTheRootThenGoUp() {
    rmdir(Doomed.c_str());
    HeadlessPushKeys({Key::Backspace, Key::End, Key::Enter});
    HeadlessOnEmpty(SnapThenEsc);
}

TEST_F(FileList, RootEmptiedMeanwhileHasNothingToList) {
    TempTree stick;
    Doomed = stick.Dir("only");
    const std::vector<std::string> roots = {stick.root};
    SetExtraDriveRootsForTests(&roots);
    HeadlessOnEmpty(EmptyTheRootThenGoUp);
    std::string name = "old";
    EXPECT_EQ(Choose({Key::Enter}, name, "D:*.*"), FileListEmpty);
    EXPECT_EQ(name, "");
    EXPECT_EQ(ShownWindowCount(), 0);
}

} // namespace
