// The Page View in the terminal's cells, through the headless back-end: the
// page laid out on devices of several sizes, the keys over it, what is shown
// at (column, row), the text screen given back, and a page that cannot be read.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "document/varray.h"
#include "output/text_page_view.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "tests/support/work_dir.h"
#include "ui/cell_canvas.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {

constexpr std::uint8_t Paper = 0x70, Desk = 0x1F, Status = 0x1E;

TEST(TextPageViewLayout, WholePageCentredWhereItFitsElseMoved) {
    struct Case {
        int cols, rows, width, slots;
        int maxLeft, maxTop, offsetCol, offsetRow;
    } cases[] = {
        {104, 60, 100, 57, 0, 0, 0, 0},  // just room: 100 + paper + desk, 57 + paper + status
        {120, 65, 100, 57, 0, 0, 8, 2},  // centred in the rest
        {80, 25, 100, 57, 24, 35, 0, 0}, // moved over
        {103, 59, 100, 57, 1, 1, 0, 0},  // one short either way
        {120, 65, 100, 44, 0, 0, 8, 9},  // 40 lines a page
        {120, 40, 117, 57, 1, 20, 0, 0}, // a long head widens the page
        {1, 1, 100, 57, 103, 59, 0, 0},  // only the status line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << " " << c.width);
        const TextViewLayout l = LayOutTextView(c.cols, c.rows, c.width, c.slots);
        EXPECT_EQ(l.maxLeft, c.maxLeft);
        EXPECT_EQ(l.maxTop, c.maxTop);
        EXPECT_EQ(l.offsetCol, c.offsetCol);
        EXPECT_EQ(l.offsetRow, c.offsetRow);
    }
}

TEST(TextPageViewKeys, MovesStayOnThePageAndPageKeysGoBackToItsTop) {
    const TextViewLayout l = LayOutTextView(80, 25, 100, 57); // maxLeft 24, maxTop 35
    struct Case {
        TextViewState before;
        std::uint16_t key;
        TextViewState after;
        TextViewStep step;
    } cases[] = {
        {{1, 0, 0}, Key::Down, {1, 1, 0}, TextViewStep::Stay},
        {{1, 35, 0}, Key::Down, {1, 35, 0}, TextViewStep::Stay}, // the end of the page
        {{1, 0, 0}, Key::Up, {1, 0, 0}, TextViewStep::Stay},
        {{1, 0, 0}, Key::Right, {1, 0, 8}, TextViewStep::Stay},
        {{1, 0, 20}, Key::Right, {1, 0, 24}, TextViewStep::Stay}, // its right edge
        {{1, 0, 4}, Key::Left, {1, 0, 0}, TextViewStep::Stay},
        {{1, 3, 0}, Key::CtrlEnd, {1, 35, 0}, TextViewStep::Stay},
        {{1, 30, 0}, Key::CtrlHome, {1, 0, 0}, TextViewStep::Stay},
        {{2, 30, 16}, Key::PgDn, {3, 0, 16}, TextViewStep::Refetch}, // the side stays
        {{3, 30, 0}, Key::PgDn, {3, 0, 0}, TextViewStep::Refetch},   // the last page: read again
        {{1, 30, 0}, Key::PgUp, {1, 0, 0}, TextViewStep::Refetch},
        {{2, 0, 0}, Key::End, {3, 0, 0}, TextViewStep::Refetch},
        {{3, 0, 0}, Key::Home, {1, 0, 0}, TextViewStep::Refetch},
        {{2, 5, 8}, Key::Char('+'), {2, 5, 8}, TextViewStep::Stay}, // already one to one
        {{2, 5, 8}, Key::Esc, {2, 5, 8}, TextViewStep::Leave},
    };
    for (const Case &c : cases) {
        TextViewState s = c.before;
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        EXPECT_EQ(ApplyTextViewKey(s, c.key, 3, l), c.step);
        EXPECT_EQ(s.page, c.after.page);
        EXPECT_EQ(s.top, c.after.top);
        EXPECT_EQ(s.left, c.after.left);
    }
    // A page that fits does not move.
    TextViewState s{1, 0, 0};
    const TextViewLayout fits = LayOutTextView(120, 65, 100, 57);
    for (std::uint16_t k : {Key::Down, Key::Right, Key::CtrlEnd})
        ApplyTextViewKey(s, k, 3, fits);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.left, 0);
}

// Writing into the canvas's cells: a code the terminal would obey is '?', a
// mark with nothing before it is dropped, a wide character the right edge
// would halve is a blank, and writing over half of a wide character blanks
// its other half.
TEST(CellCanvas, Utf8TextInCellsNeverHalvesAWideCharacterNorCarriesAControl) {
    UseHeadlessBackend();
    HeadlessSetCellSize(6, 2);
    OpenCanvas(0x07);
    auto row = [](int r) {
        std::string s;
        for (int c = 1; c <= 6; ++c)
            s += CanvasAt(c, r).part == CellPart::WideRight ? "]"
                                                            : std::string(CanvasAt(c, r).Text());
        return s;
    };
    EXPECT_EQ(CanvasWriteUtf8(1, 1, "a\x1b[\u0085m\u0301", 0x07), 6);
    EXPECT_EQ(row(1), "a?[?m\u0301 ");
    CanvasWriteUtf8(0, 2, "\u0301天地玄黃", 0x07);
    EXPECT_EQ(row(2), " 地]玄] ") << "cut at the left edge and at the right";
    CanvasWriteUtf8(3, 2, "x", 0x07);
    EXPECT_EQ(row(2), "  x玄] ") << "the ideograph's left half goes with its right";
    CloseCanvas();
    UseHeadlessBackend();
}

// The user at the view: each time a key is wanted, the next step looks at
// what is shown, may change the device's size, and presses its key (none:
// the wait goes on, as when the window changed).
struct Step {
    std::function<void()> look;
    std::uint16_t key;
};
std::deque<Step> steps;
std::vector<std::string> errors;
std::vector<bool> errorOverCanvas; // the canvas still up when a message is shown

void OnKeyWanted() {
    if (WindowIsShown(ErrorWindow)) {
        std::string row = TrimRight(ScreenTextCp866(12, 20, 59));
        const std::size_t lead = row.find_first_not_of(' ');
        errors.push_back(Cp866ToUtf8(lead == std::string::npos ? "" : row.substr(lead)));
        errorOverCanvas.push_back(CanvasIsOpen());
        HeadlessPushKey(Key::Enter);
        return;
    }
    if (steps.empty()) {
        HeadlessPushKey(Key::Esc);
        return;
    }
    Step s = steps.front();
    steps.pop_front();
    if (s.look) s.look();
    if (s.key) HeadlessPushKey(s.key);
}

class TextPageViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        work_.Enter("pfbk-text-view");
        EnsureWindowSet();
        SetDefaultSettings();
        CreatePageStore();
        steps.clear();
        errors.clear();
        errorOverCanvas.clear();
        HeadlessOnEmpty(OnKeyWanted);
    }
    void TearDown() override {
        HeadlessOnEmpty(nullptr);
        VArraySetFileOps(nullptr);
        CloseCanvas();
        if (PageStoreCreated()) DisposePageStore();
        Document = {std::string(), 0, true};
        UseHeadlessBackend();
        work_.Leave();
    }
    // n pages of L lines; page p, line k: "Стр. p, строка k", every line
    // ending in "|" at column 100.
    static void LoadPages(int n) {
        std::string text;
        for (int p = 1; p <= n; ++p)
            for (int k = 1; k <= Settings.LinesPerPage; ++k) {
                std::string line = "Стр. " + std::to_string(p) + ", строка " + std::to_string(k);
                line = Cp866ToUtf8(PadRight(Utf8ToCp866(line), 99)) + "|";
                text += line + "\r\n";
            }
        std::ofstream("text.txt", std::ios::binary) << Utf8ToCp866(text);
        LoadText("text.txt");
        ASSERT_FALSE(Document.NoTextLoaded);
        ASSERT_EQ(Document.PageCount, n);
    }
    TempWorkDir work_;
};

std::string Shown(int col, int row, int length) {
    return ShownRowUtf8(row, col, col + length - 1);
}

TEST_F(TextPageViewTest, WholePageOnALargeTerminalAndTheNextOnPgDn) {
    LoadPages(2);
    HeadlessSetCellSize(120, 65);
    WriteAt("menu", 1, 1, 0x70);
    // The page stands at column 10 (paper) and 11 (text), row 3 (paper), the
    // first slot on row 4 and the first body line, slot 3, on row 6.
    steps.push_back({[] {
                         ASSERT_TRUE(HeadlessCellsShown());
                         EXPECT_EQ(HeadlessShownCols(), 120);
                         EXPECT_EQ(Shown(11, 6, 16), "Стр. 1, строка 1");
                         EXPECT_EQ(ShownAttrAt(11, 6), Paper);
                         EXPECT_EQ(Shown(110, 6, 1), "|") << "column 100 of the line";
                         EXPECT_EQ(Shown(11, 58, 17), "Стр. 1, строка 53");
                         // The running foot in slot 57, centred in the line width.
                         EXPECT_EQ(Shown(58, 60, 6), "Page 1");
                         for (auto [col, row] : {std::pair{10, 3}, {111, 3}, {10, 61}, {111, 61}})
                             EXPECT_EQ(ShownAttrAt(col, row), Paper) << col << "," << row;
                         for (auto [col, row] : {std::pair{9, 3}, {112, 30}, {50, 2}, {50, 62}})
                             EXPECT_EQ(ShownAttrAt(col, row), Desk) << col << "," << row;
                         EXPECT_EQ(Shown(2, 65, 10), "Страница 1");
                         EXPECT_EQ(ShownAttrAt(1, 65), Status);
                         EXPECT_EQ(TrimRight(ShownRowUtf8(65, 60, 120)).substr(26),
                                   "PgUp/PgDn - листать,   Esc - выход");
                     },
                     Key::PgDn});
    steps.push_back({[] {
                         EXPECT_EQ(Shown(11, 6, 16), "Стр. 2, строка 1");
                         EXPECT_EQ(Shown(58, 60, 6), "Page 2");
                         EXPECT_EQ(Shown(2, 65, 10), "Страница 2");
                     },
                     Key::Esc});
    RunTextPageView(1);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(HeadlessCellsShown()) << "the device is Video's again";
    EXPECT_EQ(ScreenRowUtf8(1, 1, 4), "menu");
    EXPECT_TRUE(errors.empty());
}

TEST_F(TextPageViewTest, SmallTerminalShowsThePageTopLeftAndTheArrowsMoveOverIt) {
    Settings.NumberOffset = 9; // the label keeps the sequence number
    LoadPages(2);
    HeadlessSetCellSize(80, 25);
    steps.push_back({[] {
                         EXPECT_EQ(ShownAttrAt(1, 1), Desk);
                         EXPECT_EQ(ShownAttrAt(2, 1), Paper);
                         EXPECT_EQ(Shown(3, 4, 16), "Стр. 1, строка 1");
                         EXPECT_EQ(Shown(3, 24, 17), "Стр. 1, строка 21");
                         EXPECT_EQ(Shown(2, 25, 10), "Страница 1");
                         EXPECT_NE(ShownRowUtf8(25, 1, 80).find("стрелки - сдвиг"),
                                   std::string::npos);
                     },
                     Key::CtrlEnd});
    steps.push_back({[] {
                         // The foot's slot, then the paper's edge, above the status line.
                         EXPECT_EQ(TrimRight(ShownRowUtf8(23, 3, 80)).find("Page 10"), 46u);
                         EXPECT_EQ(ShownAttrAt(3, 24), Paper);
                         EXPECT_EQ(Shown(3, 21, 17), "Стр. 1, строка 53");
                     },
                     Key::Right});
    steps.push_back({[] { EXPECT_EQ(Shown(1, 21, 11), ", строка 53"); }, Key::CtrlHome});
    steps.push_back({[] {
                         EXPECT_EQ(Shown(1, 4, 10), ", строка 1");
                         HeadlessSetCellSize(120, 65); // the window grows: no key
                     },
                     0});
    steps.push_back({[] {
                         EXPECT_EQ(HeadlessShownCols(), 120);
                         EXPECT_EQ(Shown(11, 6, 16), "Стр. 1, строка 1") << "whole and centred";
                         HeadlessSetCellSize(60, 20);
                     },
                     Key::Esc});
    RunTextPageView(1);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(HeadlessCellsShown());
}

// An underlined head is shown as a colour screen shows underline, blue on
// the paper.
TEST_F(TextPageViewTest, UnderlinedHeadIsShownInTheUnderlineColour) {
    Settings.UnderlineHead = 1;
    Settings.HeadAlign = 0;
    LoadPages(1);
    HeadlessSetCellSize(120, 65);
    steps.push_back({[] {
                         EXPECT_EQ(Shown(11, 60, 8), "Page 1  ");
                         EXPECT_EQ(ShownAttrAt(11, 60), 0x71);
                         EXPECT_EQ(ShownAttrAt(110, 60), 0x71) << "the head's padding too";
                         EXPECT_EQ(ShownAttrAt(111, 60), Paper);
                     },
                     Key::Esc});
    RunTextPageView(1);
    EXPECT_TRUE(steps.empty());
}

// A text in other scripts is shown as it is written: Greek letters as
// themselves, an ideograph in two cells (so a column after a line of them is
// where it is after a line of Latin letters), a combining accent in its
// letter's cell; an ideograph that the screen's edge would cut in half is a
// blank, so that nothing after it shifts.
TEST_F(TextPageViewTest, UnicodeLinesInTheirCellsWideCharactersInTwo) {
    const std::string ideographs = "天地玄黃宇宙洪荒日月盈昃辰宿列張"; // 16, 32 cells
    std::ofstream("text.txt", std::ios::binary) << "Ελληνικά γράμματα: καλημέρα\n"
                                                << "a" << ideographs << "|\n"
                                                << std::string(33, '-') << "|\n"
                                                << "cafe\u0301 e\u0301te\u0301|\n";
    LoadText("text.txt");
    ASSERT_FALSE(Document.NoTextLoaded);
    HeadlessSetCellSize(120, 65);
    steps.push_back({[&] {
                         EXPECT_EQ(Shown(11, 6, 27), "Ελληνικά γράμματα: καλημέρα");
                         EXPECT_EQ(ShownTextAt(12, 7), "天");
                         EXPECT_EQ(ShownPartAt(12, 7), CellPart::WideLeft);
                         EXPECT_EQ(ShownPartAt(13, 7), CellPart::WideRight);
                         EXPECT_EQ(Shown(11, 7, 34), "a" + ideographs + "|");
                         EXPECT_EQ(ShownTextAt(44, 7), "|");
                         EXPECT_EQ(ShownTextAt(44, 8), "|") << "the same column";
                         EXPECT_EQ(ShownTextAt(14, 9), "e\u0301");
                         EXPECT_EQ(ShownTextAt(19, 9), "|");
                     },
                     0});
    steps.push_back({[] { HeadlessSetCellSize(80, 25); }, 0});
    steps.push_back({nullptr, Key::Right});
    steps.push_back({[&] {
                         // Moved 8 columns left: the line starts at column -5, so
                         // the third ideograph stands in columns 0 and 1.
                         EXPECT_EQ(ShownTextAt(1, 5), " ");
                         EXPECT_EQ(ShownPartAt(1, 5), CellPart::Narrow);
                         EXPECT_EQ(ShownTextAt(2, 5), "黃");
                         EXPECT_EQ(ShownTextAt(28, 5), "|");
                     },
                     Key::Esc});
    RunTextPageView(1);
    EXPECT_TRUE(steps.empty());
}

ssize_t FailWrite(int, const void *, size_t, off_t) {
    errno = EIO;
    return -1;
}

TEST_F(TextPageViewTest, PageThatCannotBeReadIsReportedOnTheTextScreen) {
    LoadPages(3);
    VArrayFileOps failing = VArrayRealFileOps();
    failing.pwrite = FailWrite;
    VArraySetFileOps(&failing);
    ASSERT_FALSE(StorePage(1)); // page 2 is lost
    VArraySetFileOps(nullptr);
    steps.push_back({nullptr, Key::PgDn});
    RunTextPageView(1);
    EXPECT_EQ(errors, std::vector<std::string>{"Ошибка чтения из временного файла"});
    EXPECT_EQ(errorOverCanvas, std::vector<bool>{false}) << "the text screen first";
    EXPECT_FALSE(HeadlessCellsShown());
}

} // namespace
