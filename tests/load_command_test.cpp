#include <gtest/gtest.h>

#include "tests/support/work_dir.h"

#include <vector>

#include "base/cp866.h"
#include "document/load_command.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "shell/main_menu.h"
#include "tests/support/temp_tree.h"
#include "ui/dos/dos_names.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/menu.h"

namespace {

// As the menu's load entry runs it: the panel is brought up to date after.
void LoadFromMenu(const std::string &name) {
    LoadCommand(name);
    RefreshMenuState();
}

// The user, one batch of keys each time the program waits and none are
// left; each time the screen is noted first. After the last batch, Esc.
struct User {
    struct Shot {
        VideoState video;
        bool prompt, list, error;
    };
    static inline std::vector<std::vector<std::uint16_t>> batches;
    static inline std::vector<Shot> shots;
    static inline std::size_t given = 0;
    static void OnKeyWanted() {
        shots.push_back({Video, WindowIsShown(PromptWindow), WindowIsShown(DirectoryWindow),
                         WindowIsShown(ErrorWindow)});
        if (given < batches.size()) {
            for (std::uint16_t k : batches[given++])
                HeadlessPushKey(k);
        } else if (given++ < batches.size() + 5) {
            HeadlessPushKey(Key::Esc);
        } else {
            throw HeadlessKeysExhausted();
        }
    }
    static void Start(std::vector<std::vector<std::uint16_t>> b) {
        batches = std::move(b);
        shots.clear();
        given = 0;
        HeadlessOnEmpty(OnKeyWanted);
    }
};

std::string Row(const VideoState &v, int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c)
        s += static_cast<char>(v.cells[row - 1][c - 1].ch);
    return Cp866ToUtf8(s);
}
std::uint8_t Attr(const VideoState &v, int col, int row) {
    return v.cells[row - 1][col - 1].attr;
}
// The error box's message, centred on row 12.
std::string Message(const VideoState &v) {
    std::string r = Row(v, 12, 20, 59);
    const std::size_t a = r.find_first_not_of(' '), b = r.find_last_not_of(' ');
    return a == std::string::npos ? "" : r.substr(a, b - a + 1);
}

class LoadCommandTest : public ::testing::Test {
  protected:
    TempTree tree;
    std::string rootDos;

    void SetUp() override {
        EnsureWindowSet();
        SetDefaultSettings();
        BuildMainMenu();
        Document = LoadedText();
        tree.Enter();
        CreatePageStore();
        rootDos = ShortPathName(tree.root);
    }
    void TearDown() override {
        HeadlessOnEmpty(nullptr);
        SetExtraDriveRootsForTests(nullptr);
        while (ShownWindowCount() > 0)
            HideTopWindow();
        DisposePageStore();
        DisposeMenu(MainMenu);
    }
    // Each text's first line is its own name, so the page shows which file was read.
    void Texts(std::initializer_list<const char *> names) {
        for (const char *n : names)
            tree.File(n, std::string(n) + "\r\nline 2\r\n");
    }
    std::string FirstLine() {
        if (Document.NoTextLoaded || Document.PageCount == 0) return "(none)";
        EXPECT_TRUE(FetchPage(1, 0, false));
        return PageSlot(0, 3).str();
    }
};

TEST_F(LoadCommandTest, DrivePromptLayout) {
    Texts({"a.txt"});
    User::Start({});
    LoadFromMenu("");
    ASSERT_GE(User::shots.size(), 1u);
    const VideoState &v = User::shots[0].video;
    EXPECT_TRUE(User::shots[0].prompt);
    EXPECT_EQ(Row(v, 9, 21, 21), "╔");
    EXPECT_EQ(Attr(v, 21, 9), 0x7F);
    EXPECT_EQ(Row(v, 11, 31, 45), "Текущий диск C:");
    EXPECT_EQ(Attr(v, 31, 11), 0x70);
    EXPECT_EQ(Row(v, 13, 26, 48), "С какого диска читать C");
    EXPECT_EQ(Attr(v, 26, 13), 0x70);
    EXPECT_EQ(Attr(v, 47, 13), 0x70);
    EXPECT_EQ(Attr(v, 48, 13), 0x30);
    EXPECT_EQ(Attr(v, 49, 13), 0x70);
    EXPECT_EQ(v.cursor, CursorShape::Normal);
    EXPECT_EQ(v.cursorX, 48);
    EXPECT_EQ(v.cursorY, 13);
    // Esc: nothing chosen, nothing loaded, nothing left on the screen.
    EXPECT_EQ(User::shots.size(), 1u);
    EXPECT_TRUE(Document.NoTextLoaded);
    EXPECT_EQ(ShownWindowCount(), 0);
}

TEST_F(LoadCommandTest, OnlyDriveLettersEnterAndEscAnswer) {
    Texts({"a.txt"});
    // Drives A: to H:, so the scan code of Up (0x48, 'H') would be a drive.
    const std::vector<std::string> roots = {"/nonexistent/1", "/nonexistent/2", "/nonexistent/3",
                                            "/nonexistent/4", "/nonexistent/5"};
    SetExtraDriveRootsForTests(&roots);
    User::Start({{Key::Char('1'), Key::Char('i'), Key::Char('Z'), Key::Up, Key::F1, Key::Char(0x80),
                  Key::Space},
                 {Key::Char('c')}});
    LoadFromMenu("");
    ASSERT_GE(User::shots.size(), 3u);
    EXPECT_TRUE(User::shots[1].prompt); // all ignored, still asking
    EXPECT_FALSE(User::shots[1].list);
    EXPECT_EQ(Row(User::shots[1].video, 13, 48, 48), "C");
    // A lower-case letter is its capital: the list of C:'s current directory.
    EXPECT_FALSE(User::shots[2].prompt);
    EXPECT_TRUE(User::shots[2].list);
    EXPECT_EQ(Row(User::shots[2].video, 10, 10, 39), " ..\\            A.TXT         ");
    EXPECT_TRUE(Document.NoTextLoaded); // Esc in the list
}

TEST_F(LoadCommandTest, MessagesForDisketteAndEmptyDirectory) {
    struct Case {
        std::vector<std::uint16_t> keys;
        const char *message;
    } cases[] = {
        {{Key::Char('a')}, "Ошибка чтения с диска"},
        {{Key::Char('B')}, "Ошибка чтения с диска"},
        // The working directory holds the hidden page store only.
        {{Key::Enter}, "Диск пуст"},
    };
    for (const Case &c : cases) {
        User::Start({c.keys});
        LoadFromMenu("");
        ASSERT_GE(User::shots.size(), 2u);
        EXPECT_TRUE(User::shots[1].error);
        EXPECT_FALSE(User::shots[1].list);
        EXPECT_EQ(Message(User::shots[1].video), c.message);
        EXPECT_EQ(ShownWindowCount(), 0);
        EXPECT_TRUE(Document.NoTextLoaded);
    }
}

TEST_F(LoadCommandTest, ChosenFilesLoadAndBinaryOnesAreRefused) {
    Texts({"old.txt", "prog.exe", "book.tps", "noext", "Длинный файл.txt", "longname_one.txt",
           "longname_two.txt", "Mixed Case.Txt"});
    // The list: ..\ BOOK.TPS LONGNA~1.TXT LONGNA~2.TXT / MIXEDC~1.TXT NOEXT OLD.TXT PROG.EXE /
    // ДЛИННЫ~1.TXT
    User::Start({{Key::Enter}, {Key::Char('o'), Key::Enter}});
    LoadFromMenu("");
    ASSERT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.DocumentName, rootDos + "\\OLD.TXT");
    EXPECT_EQ(FirstLine(), "old.txt");
    EXPECT_TRUE(WindowIsShown(InfoWindow)); // the panel tells of the new text

    struct Case {
        std::vector<std::uint16_t> inList;
        std::string dosName;   // empty: the text before stays
        std::string firstLine; // the host name, as the text's first line (in CP866)
    } cases[] = {
        {{Key::Char('p'), Key::Enter}, "", ""}, // PROG.EXE is refused
        {{Key::Char('b'), Key::Enter}, "\\BOOK.TPS", "book.tps"},
        // The list gives "NOEXT."; the document keeps the name's plain DOS form.
        {{Key::Char('n'), Key::Enter}, "\\NOEXT", "noext"},
        {{Key::Right, Key::Right, Key::Enter}, "\\LONGNA~1.TXT", "longname_one.txt"},
        {{Key::Right, Key::Right, Key::Right, Key::Enter}, "\\LONGNA~2.TXT", "longname_two.txt"},
        {{Key::Char('m'), Key::Enter}, "\\MIXEDC~1.TXT", "Mixed Case.Txt"},
        {{Key::End, Key::Enter}, "\\ДЛИННЫ~1.TXT"_cp, "Длинный файл.txt"_cp},
        {{Key::Esc}, "", ""}, // Esc in the list
    };
    std::string expectedName = Document.DocumentName, expectedLine = FirstLine();
    for (const Case &c : cases) {
        User::Start({{Key::Enter}, c.inList});
        LoadFromMenu("");
        if (!c.dosName.empty()) {
            expectedName = rootDos + c.dosName;
            expectedLine = c.firstLine;
        }
        EXPECT_EQ(Document.DocumentName, expectedName);
        EXPECT_EQ(FirstLine(), expectedLine);
        EXPECT_EQ(ShownWindowCount(), 1); // the panel only, shown once
    }
    // The refusal was told in the error box, over the list's place.
    User::Start({{Key::Enter}, {Key::Char('p'), Key::Enter}});
    LoadFromMenu("");
    ASSERT_GE(User::shots.size(), 3u);
    EXPECT_TRUE(User::shots[2].error);
    EXPECT_FALSE(User::shots[2].list);
    EXPECT_EQ(Message(User::shots[2].video), "Двоичные файлы не обрабатываются");
    EXPECT_EQ(FirstLine(), expectedLine);
}

TEST_F(LoadCommandTest, AGivenNameSkipsThePromptButNotTheBinaryCheck) {
    Texts({"given.txt", "prog.exe", "unit.tp", "notes.h!", "a.b.zip", "book.tps", "old.tpl.txt"});
    User::Start({});
    LoadFromMenu(rootDos + "\\GIVEN.TXT");
    EXPECT_TRUE(User::shots.empty()); // no prompt, no list
    EXPECT_EQ(FirstLine(), "given.txt");
    // The extension decides, whole: TP is a program's, TPS a text's; only
    // the last dot counts (the long name's DOS form keeps the last one).
    const struct {
        const char *dos, *firstLine; // firstLine empty: refused, the text before stays
    } cases[] = {
        {"PROG.EXE", ""}, {"UNIT.TP", ""},          {"NOTES.H!", ""},
        {"AB~1.ZIP", ""}, {"BOOK.TPS", "book.tps"}, {"OLDTPL~1.TXT", "old.tpl.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dos);
        LoadFromMenu(rootDos + "\\GIVEN.TXT");
        User::Start({});
        LoadFromMenu(rootDos + "\\" + c.dos);
        const bool refused = *c.firstLine == 0;
        ASSERT_EQ(User::shots.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(Message(User::shots[0].video), "Двоичные файлы не обрабатываются");
            EXPECT_EQ(FirstLine(), "given.txt");
        } else {
            EXPECT_EQ(FirstLine(), c.firstLine);
        }
    }
}

TEST(BinaryExtensions, ComparedWholeAndExactly) {
    struct Case {
        const char *name;
        bool binary;
    } cases[] = {
        {"C:\\TEXTS\\BOOK.TPS", false}, // TP is binary, TPS is not
        {"C:\\TEXTS\\BOOK.T", false},    {"C:\\TEXTS\\BOOK.H", false},
        {"C:\\TEXTS\\BOOK.exe", false}, // case matters
        {"C:\\TEXTS\\BOOK.", false},     {"C:\\TEXTS\\BOOK", false},
        {"C:\\TEXTS.EXE\\BOOK.", false}, // a dot in a directory is no extension
        {"C:\\TEXTS\\BOOK.TXT", false},  {"PAMFLEXP.$@$", true},
        {"C:\\TEXTS\\A.B.EXE", true},    {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsBinaryFile(c.name), c.binary) << c.name;
}

} // namespace
