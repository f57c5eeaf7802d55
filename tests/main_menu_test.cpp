// The information panel, the About box and the enabling rules of the main menu.
#include <gtest/gtest.h>

#include "tests/support/work_dir.h"

#include <cstring>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/long_lines.h"
#include "output/job/print_options.h"
#include "output/left_out.h"
#include "output/printer_port.h"
#include "session/graphics_state.h"
#include "session/window_set.h"
#include "shell/main_menu.h"
#include "ui/headless.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

namespace {
using namespace MenuCommand;

// Checks what the user sees of the information panel, the About box and the enabled menu entries
// by reading characters and attributes back from the headless screen. A test fills the global
// Document and, where needed, GraphicsDriver or the printer destination, calls RefreshMenuState
// and compares screen rows with what PanelRow builds. The fixture starts a test on a desktop
// painted with one pattern, with no text loaded and a new menu, and takes down windows and menu
// afterwards. The printer destination lies outside that reset, so tests that change it put
// /dev/null back themselves.
class MainMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureWindowSet();
        // A shaded cell in 0x1F differs from a blank and from the 0x70 of the windows, so a cell
        // left unpainted or not restored shows up in a comparison.
        for (auto &row : Video.cells)
            for (auto &c : row)
                c = Cell{0xB0, 0x1F};
        Document = LoadedText();
        GraphicsDriver = 0;
        BuildMainMenu();
    }
    void TearDown() override {
        // A window left up would be counted by the next test, and InfoPanelShowsNameAndCounts
        // expects exactly 1 once its panel is shown.
        while (ShownWindowCount() > 0)
            HideTopWindow();
        DisposeMenu(MainMenu);
    }
};

// Both parts are turned into CP866 before padding, because a Cyrillic letter is two bytes in UTF-8
// but one screen cell in CP866. The width 39 is that of columns 6 to 44, the part of a panel row
// the tests read.
std::string PanelRow(const char *label, const char *value) {
    return Cp866ToUtf8(PadRight(Utf8ToCp866(label) + Utf8ToCp866(value), 39));
}

TEST_F(MainMenuTest, InfoPanelShowsNameAndCounts) {
    struct Case {
        std::uint16_t pages;
        const char *count, *blank, *booklets;
    };
    // The panel stays up between the cases, so a shorter value must not
    // keep the tail of a longer one.
    const Case cases[] = {
        {900, "900", "0", "23"}, {41, "41", "3", "2"}, {40, "40", "0", "1"}, {0, "0", "0", "0"}};
    // 41 pages need 3 blank ones to make 44, a multiple of 4, and 44 pages overflow one booklet of
    // 40 into a second. 900 pages need no blanks and give 22.5 booklets, counted as 23.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pages);
        Document = LoadedText{
            .DocumentName = "C:\\TEXTS\\BOOK.TXT", .PageCount = c.pages, .NoTextLoaded = false};
        RefreshMenuState();
        ASSERT_TRUE(WindowIsShown(InfoWindow));
        EXPECT_EQ(ShownWindowCount(), 1) << "shown once only";
        EXPECT_EQ(ScreenRowUtf8(15, 4, 45), "╔══════════════ Информация ══════════════╗");
        EXPECT_EQ(ScreenRowUtf8(17, 6, 44), PanelRow("Прочитан файл             ", "BOOK.TXT"));
        EXPECT_EQ(ScreenRowUtf8(18, 6, 44), PanelRow("Найдено страниц           ", c.count));
        EXPECT_EQ(ScreenRowUtf8(19, 6, 44), PanelRow("Добавлено пустых страниц  ", c.blank));
        EXPECT_EQ(ScreenRowUtf8(20, 6, 44), PanelRow("Найдено тетрадей          ", c.booklets));
        // Column 5 is the margin between the frame at 4 and the text at 6; it is checked too, so
        // the whole inner width has to carry the panel's colour.
        for (int r = 17; r <= 20; ++r)
            for (int col = 5; col <= 44; ++col)
                EXPECT_EQ(AttrAt(col, r), 0x70) << col << "," << r;
        EXPECT_EQ(CharAt(45, 18), 0xBA) << "the frame is never overwritten";
    }
}

TEST_F(MainMenuTest, InfoPanelTellsTheEncodingOfAConvertedText) {
    Document = LoadedText{.DocumentName = "C:\\BOOK.TXT", .PageCount = 3, .NoTextLoaded = false};
    // No loader runs here: the encoding and the count of unplaced characters are set by hand, and
    // the panel is judged on these fields alone.
    Document.Encoding = TextEncoding::Utf8;
    Document.UnplacedChars = 2;
    RefreshMenuState();
    EXPECT_EQ(ScreenRowUtf8(21, 6, 44), PanelRow("Из UTF-8; без места в CP866: 2", ""));
    for (int col = 5; col <= 44; ++col)
        EXPECT_EQ(AttrAt(col, 21), 0x70) << col;
    // A print that put '?' for what the text has says so there instead, until
    // the counts are begun afresh.
    AddLeftOut(LeftOutReason::NoCp866Place, 20);
    // The two amounts are added under different reasons, and the panel shows their sum, 20 + 1 =
    // 21.
    AddLeftOut(LeftOutReason::ControlCode, 1);
    RefreshMenuState();
    EXPECT_EQ(ScreenRowUtf8(21, 6, 44), PanelRow("Напечатано \"?\" вместо 21 знака", ""));
    ClearLeftOut();
    RefreshMenuState();
    EXPECT_EQ(ScreenRowUtf8(21, 6, 44), PanelRow("Из UTF-8; без места в CP866: 2", ""));
    // Where the pages are drawn as written, none is without its place.
    PrinterOpenAtStartUp("book.pdf");
    RefreshMenuState();
    EXPECT_EQ(ScreenRowUtf8(21, 6, 44), PanelRow("Из UTF-8", ""));
    // With long lines to report as well, the leading Из is dropped and the count of wrapped lines
    // follows the encoding.
    Document.LongLines = 12;
    RefreshMenuState();
    EXPECT_EQ(ScreenRowUtf8(21, 6, 44), PanelRow("UTF-8; перенесено: 12", ""));
    Document.LongLines = 0;
    PrinterOpenAtStartUp("/dev/null");
    // A CP866 text leaves the row blank, as the panel always was.
    Document.Encoding = TextEncoding::Cp866;
    Document.UnplacedChars = 0;
    RefreshMenuState();
    EXPECT_EQ(ScreenRowUtf8(21, 6, 44), std::string(39, ' '));
}

TEST_F(MainMenuTest, InfoPanelTellsOfLinesThatWereTooLong) {
    Document = LoadedText{.DocumentName = "C:\\BOOK.TXT", .PageCount = 3, .NoTextLoaded = false};
    struct Case {
        TextEncoding encoding;
        unsigned long unplaced, longLines;
        LongLineRule rule;
        const char *row;
        bool guessed = false;
    } cases[] = {
        {TextEncoding::Cp866, 0, 12, LongLineRule::Wrap, "Перенесено длинных строк: 12"},
        {TextEncoding::Cp866, 0, 3, LongLineRule::Cut, "Обрезано длинных строк: 3"},
        {TextEncoding::Utf8, 2, 140, LongLineRule::Wrap, "UTF-8; без места: 2; перенесено: 140"},
        {TextEncoding::Utf16Le, 0, 7, LongLineRule::Cut, "UTF-16LE; без места: 0; обрезано: 7"},
        {TextEncoding::Cp1251, 0, 0, LongLineRule::Wrap, "Из CP1251 (догадка); без места: 0", true},
        {TextEncoding::Cp866, 0, 1, LongLineRule::Cut, "CP866?; без места: 0; обрезано: 1", true},
    };
    // A count of long lines calls for the short wording, so that encoding, unplaced characters and
    // long lines fit into 39 cells together; the case with 140 wrapped lines takes 36 of them. A
    // guess is marked (догадка) in the long form and by a question mark in the short one, and it
    // makes even a CP866 text name its encoding.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        Document.Encoding = c.encoding;
        Document.EncodingGuessed = c.guessed;
        Document.UnplacedChars = c.unplaced;
        Document.LongLines = c.longLines;
        Document.LongLinesRule = c.rule;
        RefreshMenuState();
        EXPECT_EQ(ScreenRowUtf8(21, 6, 44), PanelRow(c.row, ""));
        EXPECT_EQ(AttrAt(6, 21), 0x70);
    }
    Document = LoadedText();
}

// The spare row above the counts says where a print goes, escaped as every
// name the user gave; a long path keeps its end, off the frame.
TEST_F(MainMenuTest, InfoPanelNamesTheDestination) {
    Document = LoadedText{.DocumentName = "C:\\BOOK.TXT", .PageCount = 3, .NoTextLoaded = false};
    const struct {
        const char *dest, *shown;
    } cases[] = {
        {"cups:laser/two", "cups:laser/two"},
        {"|lp\x1B[2J", "|lp\\x1B[2J"},
        {"/home/someone/very/long/path/of/the/book.pdf", "...ry/long/path/of/the/book.pdf"},
    };
    // The label takes 8 of the 39 cells and leaves 31 for the destination. The last path has 44
    // characters, so it is shown as three dots and its final 28. The escape byte in the second
    // name becomes four plain characters before it reaches the screen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dest);
        PrinterOpenAtStartUp(c.dest);
        RefreshMenuState();
        EXPECT_EQ(ScreenRowUtf8(16, 6, 44), PanelRow("Печать: ", c.shown));
        EXPECT_EQ(AttrAt(6, 16), 0x70);
    }
    PrinterOpenAtStartUp("/dev/null");
}

TEST_F(MainMenuTest, InfoPanelNameKeepsOffTheFrame) {
    Document = LoadedText{
        .DocumentName = "LONGER-THAN-AN-8.3-NAME.TEXT", .PageCount = 1, .NoTextLoaded = false};
    RefreshMenuState();
    // The name starts at column 32, after a label of 26 cells, so 13 characters fit up to column
    // 44 and the frame at 45 stays whole.
    EXPECT_EQ(ScreenRowUtf8(17, 32, 45), "LONGER-THAN-A║");
}

TEST_F(MainMenuTest, RefreshMenuStateEnablingRules) {
    struct Case {
        bool loaded;
        std::uint16_t pages;
        std::int16_t graphics;
        bool print, view, panel;
    };
    const Case cases[] = {
        {false, 0, 0, false, false, false}, {false, 0, 3, false, false, false},
        {true, 1, 0, true, true, true},     {true, 900, 3, true, true, true},
        {true, 0, 3, false, false, true},   {true, 0, 0, false, false, true},
    };
    // A loaded text of 0 pages brings up the panel but leaves Print and View off; one page is
    // enough to turn them on.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.loaded << " " << c.pages << " " << c.graphics);
        // The panel stays up once shown, even when the text goes, so a case that expects none
        // needs a fresh start. The last SetUp is paired with the TearDown that the test framework
        // runs.
        TearDown();
        SetUp();
        // Without graphics the text view stands in: the entry is on all the same.
        GraphicsDriver = c.graphics;
        // View is switched off first, so that the case with driver 0 and one page shows
        // RefreshMenuState switching it on rather than finding it on.
        if (GraphicsDriver != 3) DisableMenuItem(MainMenu, View);
        Document =
            LoadedText{.DocumentName = "A.TXT", .PageCount = c.pages, .NoTextLoaded = !c.loaded};
        RefreshMenuState();
        EXPECT_EQ(MenuItemEnabled(MainMenu, Print), c.print);
        EXPECT_EQ(MenuItemEnabled(MainMenu, View), c.view);
        EXPECT_EQ(WindowIsShown(InfoWindow), c.panel);
        EXPECT_TRUE(MenuItemEnabled(MainMenu, Load));
    }
}

TEST_F(MainMenuTest, ATextGoneDisablesAgainAndLeavesThePanel) {
    GraphicsDriver = 3;
    Document = LoadedText{.DocumentName = "A.TXT", .PageCount = 12, .NoTextLoaded = false};
    RefreshMenuState();
    ASSERT_TRUE(MenuItemEnabled(MainMenu, View));
    // PageCount stays at 12, so NoTextLoaded alone has to disable the entries.
    Document.NoTextLoaded = true;
    RefreshMenuState();
    EXPECT_FALSE(MenuItemEnabled(MainMenu, Print));
    EXPECT_FALSE(MenuItemEnabled(MainMenu, View));
    EXPECT_TRUE(WindowIsShown(InfoWindow)) << "removing the panel is the loader's job";
}

// Filled from within the key hook, which takes no arguments, so that the test can look at the box
// after it has gone.
VideoState Shown;
// Runs when a key is wanted and the queue is empty, which for ShowAboutBox is once the box is
// drawn. Right closes the box; Enter has to stay queued for the test to read.
void SnapshotThenPress() {
    Shown = Video;
    HeadlessPushKeys({Key::Right, Key::Enter}); // Enter is for after the box
}

TEST_F(MainMenuTest, AboutBoxLinesAndItsKey) {
    VideoState before = Video;
    HeadlessOnEmpty(SnapshotThenPress);
    ShowAboutBox();
    // With the hook gone, a box that had taken both keys leaves nothing to read, and no second
    // pair is pushed to hide it.
    HeadlessOnEmpty(nullptr);
    EXPECT_EQ(ReadKeyCode(), Key::Enter) << "the arrow's scan code must not leak";
    HeadlessClearKeys();

    // ShowAboutBox waited only after drawing; the snapshot holds the box.
    auto row = [](int r, int c1, int c2) {
        std::string s;
        // The snapshot's cells count from 0, while screen rows and columns count from 1.
        for (int c = c1; c <= c2; ++c)
            s.push_back(static_cast<char>(Shown.cells[r - 1][c - 1].ch));
        return Cp866ToUtf8(s);
    };
    EXPECT_EQ(row(7, 20, 59), "╔═══════════════ About ════════════════╗");
    EXPECT_EQ(row(9, 21, 58), "           Pamflex Printing           ");
    EXPECT_EQ(row(11, 21, 58), "      Mini-book printing utility      ");
    EXPECT_EQ(row(13, 21, 58), "             Version 1.1              ");
    EXPECT_EQ(row(15, 21, 58), "           (C) Tobrin Works           ");
    for (int r : {9, 11, 13, 15})
        EXPECT_EQ(Shown.cells[r - 1][20].attr, 0x70);
    EXPECT_EQ(Shown.cursor, CursorShape::Hidden);

    EXPECT_FALSE(WindowIsShown(AboutWindow));
    EXPECT_EQ(0, std::memcmp(before.cells, Video.cells, sizeof Video.cells));
}
} // namespace

namespace {

// The booklet count follows the booklet size the print options give.
TEST_F(MainMenuTest, InfoPanelCountsBookletsOfTheSizeChosen) {
    // 43 pages are filled up to 44 by one blank, and it is 44 that is divided: by 40 it gives 2
    // booklets, by 8 it gives 5.5 and so 6, by 4 it gives 11. The balanced case still needs 2,
    // since 44 pages do not fit into one booklet of 40.
    Document = LoadedText{.DocumentName = "C:\\BOOK.TXT", .PageCount = 43, .NoTextLoaded = false};
    PrintOptionsRec options;
    const struct {
        std::uint8_t pages;
        bool balanced;
        const char *booklets;
    } cases[] = {{40, false, "2"}, {8, false, "6"}, {40, true, "2"}, {4, false, "11"}};
    for (const auto &c : cases) {
        options.bookletPages = c.pages;
        options.bookletAuto = c.balanced;
        PrinterOpenAtStartUp("/dev/null", options);
        RefreshMenuState();
        EXPECT_EQ(ScreenRowUtf8(20, 6, 44), PanelRow("Найдено тетрадей          ", c.booklets))
            << int(c.pages) << (c.balanced ? " auto" : "");
    }
    // The destination and its options outlive the fixture, so the printer is opened again without
    // the booklet sizes used here.
    PrinterOpenAtStartUp("/dev/null");
    Document = LoadedText();
}

} // namespace
