// The menu engine driven by keys over the real main menu, read back from the
// headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/cp866.h"
#include "document/loaded_text.h"
#include "session/graphics_state.h"
#include "shell/main_menu.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {
using namespace MenuCommand;

// Drives the menu engine with queued keys and reads the outcome from screen cells, the count of
// open levels and the returned command. K turns the first letter of a UTF-8 text into the key code
// of its CP866 byte. Press lets MenuChoice run until it wants a key that is not there, leaving
// boxes open for inspection, while Choose expects a command. The menu keeps levels and highlights
// between such calls, so a test can go on from where the previous call stopped; tests that loop
// over cases build the menu anew. The last tests build small menus of their own.
std::uint16_t K(const char *utf8) {
    return Key::Char(static_cast<std::uint8_t>(Utf8ToCp866(utf8)[0]));
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The desktop as start-up leaves it, then the menu as start-up builds it.
        for (auto &row : Video.cells)
            for (auto &c : row)
                c = Cell{0xB0, 0x1F};
        // The default record counts as no text loaded, so after RefreshMenuState both Print and
        // View are disabled; tests that need them call EnableMenuItem afterwards.
        Document = LoadedText();
        GraphicsDriver = 0;
        BuildMainMenu();
        DisableMenuItem(MainMenu, View);
        ResetMenu(MainMenu);
        // The key sequences in the tests start from this entry, PF, the first on the bar: one
        // Right leads to Текст, two Lefts wrap round to Режимы.
        SelectMenuItem(MainMenu, About);
        SetMenuKeepPulledDown(MainMenu, true);
        RefreshMenuState();
    }
    void TearDown() override { DisposeMenu(MainMenu); }

    // Presses the keys and leaves the menu waiting for the next one.
    void Press(const std::vector<std::uint16_t> &keys) {
        for (auto k : keys)
            HeadlessPushKey(k);
        char last = 0;
        // Running out of keys is the expected end. If one of the keys chose a command, MenuChoice
        // would return instead and this check would fail.
        EXPECT_THROW(MenuChoice(MainMenu, last), HeadlessKeysExhausted);
    }
    // The returned command does not tell a choice from a way out by Esc; last does, with 0x0D for
    // the one and 0x1B for the other.
    std::int32_t Choose(std::initializer_list<std::uint16_t> keys, char &last) {
        HeadlessPushKeys(keys);
        std::int32_t command = MenuChoice(MainMenu, last);
        EXPECT_EQ(HeadlessPendingKeys(), 0u) << "the choice came before the last key";
        return command;
    }
    // The row of the box entry drawn in the highlight colour, 0 if none.
    static int HighlightedRow(int col, int fromRow, int toRow) {
        // One column stands for the entire row, so col must lie inside the frame of the box: 11
        // for Текст, 22 for Режимы, 16 for the box under Печатать.
        for (int r = fromRow; r <= toRow; ++r)
            if (AttrAt(col, r) == 0x0F) return r;
        return 0;
    }
    static std::string Help() { return ScreenRowUtf8(25); }
};

std::string Pad(const std::string &utf8, std::size_t width) {
    // The width is counted in CP866, where a character is one byte and one cell; resize cuts a
    // text that is too long as well as filling up a short one.
    std::string cp = Utf8ToCp866(utf8);
    cp.resize(width, ' ');
    return Cp866ToUtf8(cp);
}

TEST_F(MenuTest, BarAtStartUp) {
    EXPECT_EQ(ScreenRowUtf8(1), Pad("   PF     Текст     Режимы         Конец", 80));
    for (int c = 1; c <= 80; ++c) {
        std::uint8_t want = 0x3F;
        // The highlight covers the hot letter too: the P in column 4 is 0x0F like its neighbours,
        // not 0x3E.
        if (c >= 3 && c <= 6) want = 0x0F;              // " PF " highlighted
        if (c == 11 || c == 21 || c == 36) want = 0x3E; // hot letters Т, Р, К
        EXPECT_EQ(AttrAt(c, 1), want) << "column " << c;
    }
    EXPECT_EQ(Help(), Pad(" Информация о программе", 80));
    for (int c = 1; c <= 80; ++c)
        EXPECT_EQ(AttrAt(c, 25), 0x3F);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
}

TEST_F(MenuTest, TextSubmenuBoxFrameShadowAndDisabledEntries) {
    // Right moves from PF to Текст, and Down opens its box with the first entry highlighted.
    Press({Key::Right, Key::Down});
    ASSERT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(ScreenRowUtf8(2, 10, 24), "╔═════════════╗");
    EXPECT_EQ(ScreenRowUtf8(3, 10, 24), "║  Загрузить  ║");
    EXPECT_EQ(ScreenRowUtf8(4, 10, 24), "║  Печатать   ║");
    EXPECT_EQ(ScreenRowUtf8(5, 10, 24), "║  Просмотр   ║");
    EXPECT_EQ(ScreenRowUtf8(6, 10, 24), "╚═════════════╝");
    for (int c = 10; c <= 24; ++c) {
        EXPECT_EQ(AttrAt(c, 2), 0x3F);
        EXPECT_EQ(AttrAt(c, 6), 0x3F);
    }
    for (int c = 11; c <= 23; ++c) {
        EXPECT_EQ(AttrAt(c, 3), 0x0F) << "highlight spans the inner width";
        EXPECT_EQ(AttrAt(c, 4), 0x38) << "disabled, hot letter included";
        EXPECT_EQ(AttrAt(c, 5), 0x38);
    }
    // Shadow: attribute 0x07 only, the desktop's characters kept.
    for (int c = 12; c <= 26; ++c) {
        EXPECT_EQ(AttrAt(c, 7), 0x07) << c;
        EXPECT_EQ(CharAt(c, 7), 0xB0);
    }
    // The box covers columns 10 to 24 and rows 2 to 6. Its shadow lies two columns to the right
    // and one row down, so it takes columns 25 and 26 beside the box and 12 to 26 beneath it.
    for (int r = 3; r <= 6; ++r)
        for (int c = 25; c <= 26; ++c) {
            EXPECT_EQ(AttrAt(c, r), 0x07);
            EXPECT_EQ(CharAt(c, r), 0xB0);
        }
    // Cells just outside the shadow keep the desktop's colour: left of its bottom strip, above its
    // side strip and to the right of it.
    EXPECT_EQ(AttrAt(11, 7), 0x1F);
    EXPECT_EQ(AttrAt(25, 2), 0x1F);
    EXPECT_EQ(AttrAt(27, 4), 0x1F);
    // The bar keeps " Текст " highlighted under the open box.
    EXPECT_EQ(AttrAt(10, 1), 0x0F);
    EXPECT_EQ(Help(), Pad(" Чтение нового текста с диска", 80));
}

TEST_F(MenuTest, EnabledEntriesShowTheirHotLetter) {
    Document = LoadedText{.DocumentName = "A.TXT", .PageCount = 5, .NoTextLoaded = false};
    // Print is enabled directly and RefreshMenuState is not called again, so View stays disabled
    // although the record has 5 pages.
    EnableMenuItem(MainMenu, Print);
    // Enter on a bar entry with a submenu opens it, as Down does. The highlight sits on Загрузить
    // in row 3, which leaves row 4 in its ordinary colours.
    Press({Key::Right, Key::Enter});
    EXPECT_EQ(AttrAt(12, 4), 0x3F);
    EXPECT_EQ(AttrAt(13, 4), 0x3E) << "П of Печатать";
    EXPECT_EQ(AttrAt(14, 4), 0x3F);
    EXPECT_EQ(AttrAt(13, 5), 0x38) << "Просмотр stays disabled";
}

TEST_F(MenuTest, UpDownSkipDisabledEntriesAndWrap) {
    struct Case {
        bool print, view;
        std::vector<std::uint16_t> moves;
        int row; // highlighted row in the Текст box
    };
    const Case cases[] = {
        {false, false, {Key::Down}, 3},
        {false, false, {Key::Up}, 3},
        {true, false, {Key::Down}, 4},
        {true, false, {Key::Down, Key::Down}, 3},
        {true, false, {Key::Up}, 4},
        {true, true, {Key::Up}, 5},
        {true, true, {Key::Down, Key::Down, Key::Down}, 3},
        {false, true, {Key::Down}, 5},
    };
    // Rows 3, 4 and 5 hold Загрузить, Печатать and Просмотр. With Print alone enabled, two Downs
    // go from 3 to 4 and then past the disabled row 5 back to 3. With neither enabled, the
    // highlight wraps onto the row it left.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "print " << c.print << " view " << c.view << " moves " << c.moves.size()
                     << (c.moves[0] == Key::Up ? " up" : " down"));
        // Enabled entries and remembered highlights belong to the menu, so a new one keeps a case
        // free of the one before. TearDown disposes of the last.
        DisposeMenu(MainMenu);
        SetUp();
        if (c.print) EnableMenuItem(MainMenu, Print);
        if (c.view) EnableMenuItem(MainMenu, View);
        Press({Key::Right, Key::Down});
        // Giving the moves one at a time also shows that the highlight outlives the end of a
        // MenuChoice call.
        for (auto k : c.moves)
            Press({k});
        EXPECT_EQ(HighlightedRow(11, 3, 5), c.row);
    }
}

TEST_F(MenuTest, ControlKeysActLikeTheirNamedKeys) {
    // Each pair of key sequences must leave the same screen behind.
    struct Pair {
        std::vector<std::uint16_t> named, control;
    };
    // Ctrl-S, D, E and X stand for Left, Right, Up and Down, with W and Z as further keys for Up
    // and Down. Ctrl-Q begins a sequence of two keys: C then means End, in either case or with
    // Ctrl held, and R means Home.
    const Pair pairs[] = {
        {{Key::Left}, {Key::Ctrl('S')}},
        {{Key::Right, Key::Right}, {Key::Ctrl('D'), Key::Ctrl('D')}},
        {{Key::Right, Key::Down}, {Key::Ctrl('D'), Key::Ctrl('X')}},
        {{Key::Right, Key::Down}, {Key::Ctrl('D'), Key::Ctrl('Z')}},
        {{Key::Left, Key::Left, Key::Up, Key::Down},
         {Key::Ctrl('S'), Key::Ctrl('S'), Key::Ctrl('E'), Key::Ctrl('X')}},
        {{Key::Left, Key::Left, Key::Down, Key::Up},
         {Key::Ctrl('S'), Key::Ctrl('S'), Key::Ctrl('Z'), Key::Ctrl('W')}},
        {{Key::Left, Key::Left, Key::Down, Key::End},
         {Key::Ctrl('S'), Key::Ctrl('S'), Key::Ctrl('Z'), Key::Ctrl('Q'), K("C")}},
        {{Key::Left, Key::Left, Key::Down, Key::End, Key::Home},
         {Key::Ctrl('S'), Key::Ctrl('S'), Key::Ctrl('Z'), Key::Ctrl('Q'), K("c"), Key::Ctrl('Q'),
          K("r")}},
        // The second key counts by its position, so the Cyrillic layout works too.
        {{Key::Left, Key::Left, Key::Down, Key::End},
         {Key::Left, Key::Left, Key::Down, Key::Ctrl('Q'), K("с")}},
        {{Key::End}, {Key::Ctrl('Q'), Key::Ctrl('C')}},
    };
    for (const auto &p : pairs) {
        SCOPED_TRACE(testing::Message() << "pair with " << p.control.size() << " control keys");
        // Both runs start from a new menu and a repainted desktop, since open boxes and remembered
        // highlights from the first would change what the second draws.
        DisposeMenu(MainMenu);
        SetUp();
        Press(p.named);
        VideoState named = Video;
        DisposeMenu(MainMenu);
        SetUp();
        Press(p.control);
        EXPECT_EQ(0, std::memcmp(named.cells, Video.cells, sizeof Video.cells));
    }
}

TEST_F(MenuTest, HomeEndInABox) {
    // Two Lefts go from PF round to Конец and on to Режимы; Down opens its box.
    Press({Key::Left, Key::Left, Key::Down}); // Режимы
    ASSERT_EQ(ScreenRowUtf8(3, 22, 40), " Установить режимы ");
    Press({Key::End});
    EXPECT_EQ(HighlightedRow(22, 3, 5), 5);
    EXPECT_EQ(Help(), Pad(" Куда печатать: очередь CUPS, принтер или PDF-файл", 80));
    Press({Key::Home});
    EXPECT_EQ(HighlightedRow(22, 3, 5), 3);
    EXPECT_EQ(Help(), Pad(" Установка режимов работы", 80));
}

TEST_F(MenuTest, HotLettersInEitherCase) {
    struct Case {
        const char *keys; // typed, UTF-8
        bool print, view;
        std::int32_t command;
        int levels;
    };
    // A letter is looked up in the innermost open level, and where its entry has a submenu it
    // opens that: in тпп, т opens Текст, the first п opens Печатать and the second chooses
    // PrintAll. Печатать and Просмотр share П, and the first enabled one is taken, so with Print
    // disabled тп gives View.
    const Case cases[] = {
        {"p", false, false, About, 1},     {"P", false, false, About, 1},
        {"к", false, false, Exit, 1},      {"К", false, false, Exit, 1},
        {"тз", false, false, Load, 2},     {"ТЗ", false, false, Load, 2},
        {"Тз", false, false, Load, 2},     {"рз", false, false, SaveModes, 2},
        {"РУ", false, false, SetModes, 2}, {"тпп", true, false, PrintAll, 3},
        {"ТПП", true, true, PrintAll, 3},  {"тп", false, true, View, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        DisposeMenu(MainMenu);
        SetUp();
        if (c.print) EnableMenuItem(MainMenu, Print);
        if (c.view) EnableMenuItem(MainMenu, View);
        HeadlessType(Utf8ToCp866(c.keys));
        char last = 0;
        EXPECT_EQ(MenuChoice(MainMenu, last), c.command);
        // A hot letter counts as a choice made with Enter, hence 0x0D. The key itself is still
        // known to MenuLastKeyCode, whose low byte is the CP866 letter in the case it was typed.
        EXPECT_EQ(last, 0x0D);
        EXPECT_EQ(MenuLastKeyCode(MainMenu) & 0xFF,
                  static_cast<std::uint8_t>(Utf8ToCp866(c.keys).back()));
        EXPECT_EQ(OpenMenuLevelCount(MainMenu), c.levels);
        EXPECT_EQ(HeadlessPendingKeys(), 0u);
    }
}

TEST_F(MenuTest, HotLetterOfDisabledEntriesDoesNothing) {
    // Печатать and Просмотр share П and both are disabled: nothing happens.
    HeadlessType(Utf8ToCp866("тп"));
    // Enter shows where the highlight was left: Load is the first entry of the box, so п was taken
    // from the queue and moved nothing.
    HeadlessPushKey(Key::Enter);
    char last = 0;
    EXPECT_EQ(MenuChoice(MainMenu, last), Load);
}

TEST_F(MenuTest, EnterChoosesAndLeavesTheLevelsOpen) {
    char last = 0;
    EXPECT_EQ(Choose({Key::Enter}, last), About);
    EXPECT_EQ(last, 0x0D);
    EXPECT_EQ(Choose({Key::Left, Key::Enter}, last), Exit);
    // The calls go on from one another: the one before ended on Конец, so Left leads to Режимы,
    // the first Enter opens its box and the second chooses the first entry.
    EXPECT_EQ(Choose({Key::Left, Key::Enter, Key::Enter}, last), SetModes);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(MenuLastKeyCode(MainMenu), Key::Enter);
}

TEST_F(MenuTest, EscClosesTheInnermostLevelThenLeaves) {
    EnableMenuItem(MainMenu, Print);
    // The second Down passes from Загрузить to Печатать, and Enter opens a third level that covers
    // part of the Текст box and its shadow.
    Press({Key::Right, Key::Down, Key::Down, Key::Enter});
    ASSERT_EQ(OpenMenuLevelCount(MainMenu), 3);
    EXPECT_EQ(ScreenRowUtf8(5, 15, 37), "╔═════════════════════╗");
    EXPECT_EQ(ScreenRowUtf8(9, 15, 37), "╚═════════════════════╝");
    EXPECT_EQ(Help(), Pad(" Печать целиком всего текста", 80));
    Press({Key::Esc});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(ScreenRowUtf8(5, 10, 24), "║  Просмотр   ║") << "the Текст box is whole again";
    // Columns 25 and 26 are the shadow of the Текст box, where the desktop's characters show
    // through again once the inner box is gone.
    EXPECT_EQ(ScreenRowUtf8(6, 10, 26), "╚═════════════╝░░");
    EXPECT_EQ(HighlightedRow(11, 3, 5), 4);
    EXPECT_EQ(Help(), Pad(" Печать текста на принтере", 80));
    Press({Key::Esc});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    EXPECT_EQ(Help(), Pad(" Операции с текстом: чтение, печать и т.д.", 80));
    char last = 0;
    // Esc on the bar returns the command of the highlighted entry and not 0, so a caller has to
    // look at last before acting on the result.
    EXPECT_EQ(Choose({Key::Esc}, last), Text);
    EXPECT_EQ(last, 0x1B);
    EXPECT_EQ(MenuLastKeyCode(MainMenu), Key::Esc);
}

TEST_F(MenuTest, LeftRightKeepThePulledDownState) {
    Press({Key::Right, Key::Down});
    // The bar runs PF, Текст, Режимы, Конец. PF and Конец have no submenu; with the option SetUp
    // turned on, passing over them keeps the pulled-down state, and the next entry with a submenu
    // opens without Down.
    Press({Key::Right});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(ScreenRowUtf8(2, 20, 42), "╔═════════════════════╗") << "Режимы at (20,2)";
    EXPECT_EQ(CharAt(10, 2), 0xB0) << "the Текст box is gone";
    Press({Key::Right}); // Конец: no submenu, still pulled down
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    EXPECT_EQ(AttrAt(35, 1), 0x0F);
    EXPECT_EQ(Help(), Pad(" Выход в DOS", 80));
    Press({Key::Right}); // wraps to PF
    EXPECT_EQ(AttrAt(3, 1), 0x0F);
    Press({Key::Right}); // Текст opens at once
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(CharAt(10, 2), 0xC9);
    Press({Key::Left, Key::Left}); // PF, then round to Конец
    EXPECT_EQ(AttrAt(35, 1), 0x0F);
    Press({Key::Left}); // Режимы opens at once
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(CharAt(20, 2), 0xC9);
}

TEST_F(MenuTest, WithoutTheOptionAnEntryWithoutSubmenuEndsThePullDown) {
    SetMenuKeepPulledDown(MainMenu, false);
    Press({Key::Right, Key::Down, Key::Right});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2) << "a neighbour with a submenu still opens";
    EXPECT_EQ(CharAt(20, 2), 0xC9);
    // The first Right reaches Конец, which ends the pull-down; PF follows, and then Текст is
    // highlighted with its box closed.
    Press({Key::Right, Key::Right, Key::Right});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    EXPECT_EQ(AttrAt(10, 1), 0x0F);
    EXPECT_EQ(CharAt(10, 2), 0xB0);
}

TEST_F(MenuTest, LeftRightOnABareBarOnlyMove) {
    Press({Key::Right, Key::Right, Key::Right, Key::Right});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    EXPECT_EQ(AttrAt(3, 1), 0x0F) << "round to PF";
    // After Esc has closed a box, the pull-down is over as well.
    Press({Key::Right, Key::Down, Key::Esc, Key::Right});
    // Режимы is highlighted but not opened, although the option is on: it carries the pull-down
    // past entries without a submenu, not past an Esc.
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    EXPECT_EQ(AttrAt(20, 1), 0x0F);
}

TEST_F(MenuTest, LeftRightDoNothingInsideThePrintBox) {
    EnableMenuItem(MainMenu, Print);
    // The last Down puts the highlight on the second of three entries, so a key that moved it
    // either way would change the snapshot.
    Press({Key::Right, Key::Down, Key::Down, Key::Enter, Key::Down});
    VideoState before = Video;
    Press({Key::Left, Key::Right, Key::Ctrl('S'), Key::Ctrl('D'), Key::F1});
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 3);
    EXPECT_EQ(0, std::memcmp(before.cells, Video.cells, sizeof Video.cells));
    EXPECT_EQ(HighlightedRow(16, 6, 8), 7);
}

TEST_F(MenuTest, HighlightsAreRemembered) {
    char last = 0;
    EXPECT_EQ(Choose({Key::Left, Key::Left, Key::Down, Key::Down, Key::Enter}, last), SaveModes);
    // EraseMenu takes away the innermost level and no more, so one call brings two levels down to
    // the bar.
    EraseMenu(MainMenu);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    EXPECT_EQ(AttrAt(20, 1), 0x0F) << "the bar entry that led to the command";
    EXPECT_EQ(CharAt(20, 2), 0xB0);
    Press({Key::Enter});
    EXPECT_EQ(HighlightedRow(22, 3, 4), 4) << "Записать режимы again";

    // Two levels deep, and the remembered entry going disabled in between.
    DisposeMenu(MainMenu);
    SetUp();
    EnableMenuItem(MainMenu, Print);
    EXPECT_EQ(Choose({Key::Right, Key::Down, Key::Down, Key::Enter, Key::End, Key::Enter}, last),
              PrintBooklets);
    // Two calls this time, since the box under Печатать made three levels.
    EraseMenu(MainMenu);
    EraseMenu(MainMenu);
    Press({Key::Down});
    EXPECT_EQ(HighlightedRow(11, 3, 5), 4);
    Press({Key::Enter});
    EXPECT_EQ(HighlightedRow(16, 6, 8), 8);
    Press({Key::Esc, Key::Esc});
    // Печатать in row 4 is still the remembered entry when it is disabled. Opening the box again
    // has to fall back on row 3, the one entry left enabled.
    DisableMenuItem(MainMenu, Print);
    Press({Key::Down});
    EXPECT_EQ(HighlightedRow(11, 3, 5), 3) << "a disabled entry is never highlighted";
}

TEST_F(MenuTest, EraseMenuRestoresTheScreen) {
    // Taken with the bar up and no box open, so it holds the desktop as it has to look once the
    // boxes are gone.
    VideoState before = Video;
    EnableMenuItem(MainMenu, Print);
    Press({Key::Right, Key::Down, Key::Down, Key::Enter});
    EraseMenu(MainMenu);
    EraseMenu(MainMenu);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 1);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            // The bar and the help row rightly differ from the snapshot: the highlight has moved
            // from PF to Текст, and the help text with it.
            if (r == 1 || r == 25) continue;
            ASSERT_EQ(Video.cells[r - 1][c - 1], before.cells[r - 1][c - 1]) << c << "," << r;
        }
    // The bar itself goes too, with the help row.
    EraseMenu(MainMenu);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 0);
    EXPECT_EQ(CharAt(1, 1), 0xB0);
    EXPECT_EQ(AttrAt(40, 25), 0x1F);
}

TEST_F(MenuTest, DisablingUnderAnOpenBoxRedrawsIt) {
    EnableMenuItem(MainMenu, Print);
    Press({Key::Right, Key::Down, Key::Down, Key::Enter});
    // The third level is open at this point and no MenuChoice runs before the checks, so
    // DisableMenuItem itself has to close the box, move the highlight to Загрузить and change the
    // help row.
    DisableMenuItem(MainMenu, Print);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2) << "the Печатать box closes with its entry";
    EXPECT_EQ(ScreenRowUtf8(6, 10, 26), "╚═════════════╝░░");
    EXPECT_EQ(AttrAt(12, 4), 0x38);
    EXPECT_EQ(HighlightedRow(11, 3, 5), 3);
    EXPECT_EQ(Help(), Pad(" Чтение нового текста с диска", 80));
}

TEST_F(MenuTest, SelectMenuItemOpensTheLevelsDownToIt) {
    EnableMenuItem(MainMenu, Print);
    // No keys are pressed: the call itself opens Текст and Печатать on the way to PrintPart, the
    // second entry of the innermost box.
    SelectMenuItem(MainMenu, PrintPart);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 3);
    EXPECT_EQ(HighlightedRow(16, 6, 8), 7);
    EXPECT_EQ(HighlightedRow(11, 3, 5), 4);
    EXPECT_EQ(AttrAt(10, 1), 0x0F);
    // The target lies under another bar entry, so both boxes of Текст have to go and the one of
    // Режимы has to open.
    SelectMenuItem(MainMenu, SaveModes);
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    EXPECT_EQ(HighlightedRow(22, 3, 4), 4);
    EXPECT_EQ(CharAt(10, 2), 0xB0);
    SelectMenuItem(MainMenu, View); // disabled: nothing changes
    EXPECT_EQ(OpenMenuLevelCount(MainMenu), 2);
    char last = 0;
    // Enter still gives SaveModes, so the attempt to select a disabled entry has left the
    // highlight alone.
    EXPECT_EQ(Choose({Key::Enter}, last), SaveModes);
}

TEST(MenuBuild, MisbuiltOrMissingMenuGivesEscAtOnce) {
    const std::uint8_t colours[MenuColourCount] = {};
    char last = 0;
    // No key is queued, so a MenuChoice that waited for one would end in HeadlessKeysExhausted
    // instead of returning.
    EXPECT_EQ(MenuChoice(nullptr, last), 0);
    EXPECT_EQ(last, 0x1B);

    Menu m = NewMenu({}, nullptr);
    // The Add calls take no menu and work on the one just begun with NewMenu, so their order gives
    // the structure. Here the second AddSubmenu comes before the first level has any entry.
    AddSubmenu(1, 1, 25, MenuOrientation::Horizontal, MenuNoFrame, colours, "");
    AddSubmenu(1, 2, 25, MenuOrientation::Vertical, MenuNoFrame, colours,
               ""); // no entry to hang under
    AddMenuItem(" A ", 1, 2, 1, "");
    // The call above left 0x1B here; without clearing it, the check below would pass even if
    // nothing were written.
    last = 0;
    EXPECT_EQ(MenuChoice(m, last), 0);
    EXPECT_EQ(last, 0x1B);
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    EXPECT_EQ(CharAt(2, 1), ' ') << "nothing drawn";
    DisposeMenu(m);
}

// A menu of its own: a vertical top level with a title, explode and sound,
// an item-text hook and a select key.
void ShowState(std::int32_t command, std::string &text) {
    // The text comes by reference, and a command other than 22 leaves it as AddMenuItem gave it.
    if (command == 22) text = " Two: on ";
}

TEST(MenuBuild, SelectKeyHookTitleAndEffects) {
    const std::uint8_t colours[MenuColourCount] = {0x3F, 0x2E, 0x3F, 0x0F, 0x3E, 0x3F, 0x38, 0x07};
    // F10 is passed as a select key; in this test it makes the choice in place of Enter.
    Menu m = NewMenu({Key::F10}, ShowState);
    AddSubmenu(5, 5, 0, MenuOrientation::Vertical, "╔╚╗╝═║"_cp, colours, " T ");
    SetSubmenuEffects(true, true, true);
    AddMenuItem(" One ", 1, 2, 11, "");
    AddMenuItem(" Two ", 2, 2, 22, "");
    EndSubmenu();
    HeadlessPushKeys({Key::Left, Key::Right, Key::Down, Key::F10});
    // Starts at 1 so that the 0 expected below has to come from MenuChoice; F10 has no character
    // to report.
    char last = 1;
    EXPECT_EQ(MenuChoice(m, last), 22) << "Left/Right have no bar to move along";
    EXPECT_EQ(last, 0);
    EXPECT_EQ(MenuLastKeyCode(m), Key::F10);
    EXPECT_GT(HeadlessBeepCount(), 0) << "explode with sound";
    // The hooked text of 9 cells with a blank at either side makes an inner width of 11, in
    // columns 6 to 16. The title's 3 cells are centred in it, with 4 frame cells on both sides.
    EXPECT_EQ(ScreenRowUtf8(5, 5, 17), "╔════ T ════╗");
    EXPECT_EQ(ScreenRowUtf8(7, 5, 17), "║  Two: on  ║") << "the box is as wide as the hooked text";
    EXPECT_EQ(AttrAt(10, 5), 0x2E) << "title colour";
    // The box ends at column 17 and row 8, so this is the far corner of a shadow two columns over
    // and one row down.
    EXPECT_EQ(AttrAt(19, 9), 0x07) << "shadow";
    EraseMenu(m);
    // This test paints no desktop, so the screen to be restored is blanks in 0x07.
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(ScreenRowUtf8(r), std::string(80, ' '));
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(AttrAt(c, r), 0x07);
    }
    DisposeMenu(m);
}
} // namespace
