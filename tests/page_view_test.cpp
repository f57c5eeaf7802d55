// The Page View through the headless presenter: the picture of a page
// against a stored reference, the label, the keys acting on what is drawn,
// the text screen given back, and the three failures.
#include <gtest/gtest.h>

#include "tests/support/shell.h"
#include "tests/support/work_dir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "document/varray.h"
#include "output/page_view.h"
#include "output/page_view_keys.h"
#include "output/page_view_type.h"
#include "output/pdf/font_files.h"
#include "session/graphics_state.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/png_file.h"
#include "ui/graphics/presenter.h"
#include "ui/graphics/stroke_font.h"
#include "ui/graphics/surface.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {
// The user in front of the view: each time a key is wanted with graphics on,
// the next look (if any) inspects the picture and the next key is pressed;
// error boxes are noted and closed with Enter.
struct User {
    // The members are static because OnKeyWanted is handed over as a plain function with no object
    // behind it. What one test leaves here would reach the next, so SetUp calls Reset.
    static inline std::deque<std::uint16_t> keys;
    // Look number n sees the picture before key number n is pressed: the first sees the page as
    // opened, the second what the first key did. An empty function lets one key pass without a
    // look.
    static inline std::deque<std::function<void()>> looks;
    static inline std::vector<std::string> errors;
    // Goes in step with errors: entry i tells whether graphics were still on when message i was
    // read.
    static inline std::vector<bool> errorWithGraphics;
    static inline int keysWithGraphics = 0;

    // Runs when the view wants a key and none is queued, and pushes exactly one key each time. The
    // error box is dealt with first, so that closing it uses up neither a scripted key nor a look.
    static void OnKeyWanted() {
        if (WindowIsShown(ErrorWindow)) {
            // The message is read from row 12 of the box, columns 20 to 59. It has padding on both
            // sides, so the right end is trimmed here and the left end by the search for the first
            // character that is not a space.
            std::string row = TrimRight(ScreenTextCp866(12, 20, 59));
            std::size_t lead = row.find_first_not_of(' ');
            errors.push_back(Cp866ToUtf8(lead == std::string::npos ? "" : row.substr(lead)));
            errorWithGraphics.push_back(GraphicsStarted());
            HeadlessPushKey(Key::Enter);
            return;
        }
        if (GraphicsStarted()) {
            ++keysWithGraphics;
            if (!looks.empty()) {
                // The function is taken out before the pop, because pop_front destroys the element
                // it would otherwise run from.
                auto look = looks.front();
                looks.pop_front();
                if (look) look();
            }
        }
        // When the script has run out Esc is pressed, so a view ends without the test listing it.
        // Keys {PgDn} therefore give two key requests with graphics on, PgDn and Esc.
        std::uint16_t k = Key::Esc;
        if (!keys.empty()) {
            k = keys.front();
            keys.pop_front();
        }
        HeadlessPushKey(k);
    }
    static void Reset() {
        keys.clear();
        looks.clear();
        errors.clear();
        errorWithGraphics.clear();
        keysWithGraphics = 0;
        // Installed after the lists are cleared, so that the first call finds nothing of an
        // earlier test.
        HeadlessOnEmpty(OnKeyWanted);
    }
};

// Holds a text screen of 80 x 25 cells at two bytes a cell, 4000 bytes. The view needs such a
// buffer to start, as the test with a null ScreenSaveBuffer shows.
std::uint8_t saveBuffer[4096];

// Gives each test its own directory, default settings, an empty page store and graphics that draw
// into memory. Nearly all of this is global state, so TearDown has to take it back piece by piece.
class PageViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Entered first, because LoadPages writes text.txt under a relative name.
        work_.Enter("pfbk-view");
        dir_ = work_.dir;
        EnsureWindowSet();
        SetDefaultSettings();
        CreatePageStore();
        UseGraphicsPresenter(&HeadlessGraphicsPresenter);
        DetectedAs(3, 1);
        RegisterGraphicsDriverAndFonts();
        ScreenSaveBuffer = saveBuffer;
        User::Reset();
    }
    void TearDown() override {
        // The key hook goes first, so that nothing in the clean-up can call back into User.
        HeadlessOnEmpty(nullptr);
        VArraySetFileOps(nullptr);
        CloseGraphics();
        ForgetGraphicsDriver();
        UseGraphicsPresenter(nullptr);
        ScreenSaveBuffer = nullptr;
        GraphicsDriver = GraphicsMode = 0;
        // Guarded, so the clean-up also works when no store exists at this point.
        if (PageStoreCreated()) DisposePageStore();
        Document = LoadedText();
        work_.Leave();
    }
    static void DetectedAs(std::int16_t driver, std::int16_t mode) {
        GraphicsDriver = driver;
        GraphicsMode = mode;
    }
    // n pages of L lines; page p, line k: "Стр. p, строка k" and some more.
    static void LoadPages(int n) {
        // Each page gets its full number of lines, so the page count comes out as exactly n. Every
        // third line adds box characters and Latin letters, which puts more than Cyrillic glyphs
        // into the picture.
        std::string text;
        for (int p = 1; p <= n; ++p)
            for (int k = 1; k <= Settings.LinesPerPage; ++k)
                text += "Стр. " + std::to_string(p) + ", строка " + std::to_string(k) +
                        (k % 3 == 0 ? ": ║ Ёжик, щука и the quick brown fox ║" : "") + "\r\n";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // LoadText opens the file.
        std::ofstream("text.txt", std::ios::binary) << Utf8ToCp866(text);
        LoadText("text.txt");
        ASSERT_FALSE(Document.NoTextLoaded);
        ASSERT_EQ(Document.PageCount, n);
    }
    TempWorkDir work_;
    std::filesystem::path dir_;
};

// Pixels of one colour in a rectangle of the screen, as a bit pattern.
std::vector<bool> Pattern(int colour, int x1, int y1, int x2, int y2) {
    // Goes row by row with both ends included. All other colours count as false, so two patterns
    // of one rectangle are equal when the asked colour lies on the same pixels.
    std::vector<bool> v;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            v.push_back(PixelAt(x, y) == colour);
    return v;
}

// What the label shows, compared with the label drawn afresh for a number.
bool LabelReads(const std::string &utf8) {
    // Taken before anything is drawn, because the label for comparison is painted over the same
    // place.
    auto shown = Pattern(14, 60, 334, 200, 349);
    // Rows 334 to 349 are kept over the full width of 640, 10240 bytes, so the copy back below is
    // one run through memory.
    std::vector<std::uint8_t> keep(&Surface.pixels[334][0], &Surface.pixels[349][639] + 1);
    const std::uint32_t generation = Surface.generation; // a look is not a change
    // With the viewport at the whole screen, 60, 334 means the same pixel to the drawing calls as
    // to Pattern.
    SetViewport(0, 0, 639, 349, true);
    SetFillStyle(SolidFill, 1);
    // The old label is wiped with the background colour; otherwise its strokes would stay under
    // the new text and two different numbers could not be told apart properly.
    FilledBar(60, 334, 200, 349);
    SetTextStyle(SmallFont, HorizontalText, 4);
    SetColour(14);
    DrawTextAt(60, 334, Utf8ToCp866(utf8));
    bool same = Pattern(14, 60, 334, 200, 349) == shown;
    std::copy(keep.begin(), keep.end(), &Surface.pixels[334][0]);
    Surface.generation = generation;
    return same;
}

// The page area's pixels as they are now.
std::vector<std::uint8_t> PageArea() {
    // The result has 311 rows of 461 columns. Entry i is the pixel at x = 90 + i % 461, y = 15 + i
    // / 461, and the underline test counts on this layout.
    std::vector<std::uint8_t> v;
    for (int y = 15; y <= 325; ++y)
        for (int x = 90; x <= 550; ++x)
            v.push_back(PixelAt(x, y));
    return v;
}

// The page area drawn afresh for slots first..last of buffer side 0.
std::vector<std::uint8_t> PageAreaFor(int first, int last) {
    // The whole surface is kept, since the page is redrawn right over the one the view is showing.
    // Pixels and generation are both put back, so the view goes on as if nothing had been drawn.
    std::vector<std::uint8_t> keep(&Surface.pixels[0][0],
                                   &Surface.pixels[0][0] + sizeof Surface.pixels);
    const std::uint32_t generation = Surface.generation;
    PreparePageArea();
    // ShowViewLine gets no position, so the lines must follow PreparePageArea in slot order.
    // Buffer side 0 still holds the page the view has read, which makes this the expected picture
    // of that page.
    for (int t = first; t <= last; ++t)
        ShowViewLine(OutputLine(t, 0));
    auto v = PageArea();
    std::copy(keep.begin(), keep.end(), &Surface.pixels[0][0]);
    Surface.generation = generation;
    return v;
}

// Stands in for pwrite and writes nothing. A page stored while it is installed is lost, and the
// error appears later, when the view wants to read that page.
ssize_t FailWrite(int, const void *, size_t, off_t) {
    errno = EIO;
    return -1;
}
} // namespace

// The heavier coverage, worked out in whole numbers, is the power taken in
// doubles and rounded, level for level.
TEST(PageViewType, HeavierCoverageIsThePowerRounded) {
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(HeavierCoverage(static_cast<std::uint8_t>(a)),
                  std::lround(255 * std::pow(a / 255.0, 0.7)))
            << a;
}

TEST_F(PageViewTest, RenderedPageMatchesTheReferencePicture) {
    LoadPages(2);
    const std::string reference = std::string(PFBK_SOURCE_DIR) + "/tests/data/page_view_page1.png";
    // The look runs inside PageView below, while reference and the other locals still exist. An
    // ASSERT in it leaves the look only, not the test.
    User::looks.push_back([&] {
        const std::string shot = testing::TempDir() + "page_view_page1.png";
        ASSERT_TRUE(WriteSurfacePng(shot));
        // With this variable set, the new picture replaces the reference before the comparison, so
        // such a run compares the picture with itself.
        if (std::getenv("PFBK_UPDATE_REFERENCE"))
            std::filesystem::copy_file(shot, reference,
                                       std::filesystem::copy_options::overwrite_existing);
        int w = 0, h = 0, rw = 0, rh = 0;
        std::vector<std::uint8_t> got, want;
        ASSERT_TRUE(ReadPngRgb(shot, w, h, got));
        ASSERT_TRUE(ReadPngRgb(reference, rw, rh, want)) << "missing " << reference;
        // The sizes must agree first, because the loop below indexes want by the length of got.
        ASSERT_EQ(w, rw);
        ASSERT_EQ(h, rh);
        std::size_t differing = 0;
        // Three bytes make a pixel, and it counts once however many of its channels differ.
        for (std::size_t i = 0; i < got.size(); i += 3)
            if (got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2])
                ++differing;
        // A few pixels may move with a glyph's rounding; a changed layout moves thousands.
        EXPECT_LE(differing, 200u) << "see " << shot;
        std::remove(shot.c_str());
    });
    PageView(1);
    // The one key is the Esc pressed when the script is empty. The count also proves that the look
    // ran: a view that never opened would otherwise pass unnoticed.
    EXPECT_EQ(User::keysWithGraphics, 1);
}

TEST_F(PageViewTest, ScreenLayoutTitleHelpLineLabelAndPageArea) {
    LoadPages(3);
    // One key gives two looks: page 1 as opened, then page 2.
    User::keys = {Key::PgDn};
    User::looks.push_back([] {
        EXPECT_EQ(PixelAt(0, 100), 0) << "column 0 stays black";
        EXPECT_EQ(PixelAt(300, 0), 0) << "row 0 stays black";
        EXPECT_EQ(PixelAt(600, 20), 1) << "blue background";
        // The page area includes both of its corners, 90, 15 and 550, 325; one pixel further right
        // the blue background begins.
        EXPECT_EQ(PixelAt(90, 15), 15) << "white page area";
        EXPECT_EQ(PixelAt(550, 325), 15);
        EXPECT_EQ(PixelAt(551, 325), 1);
        auto count = [](int colour, int x1, int y1, int x2, int y2) {
            int n = 0;
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x)
                    n += PixelAt(x, y) == colour;
            return n;
        };
        // The counts ask for a fair amount of the right colour in each region, not for exact
        // shapes, which the reference picture covers.
        EXPECT_GT(count(15, 15, 80, 60, 330), 200) << "the title, upwards at the left";
        EXPECT_GT(count(14, 380, 334, 639, 349), 100) << "the help line";
        EXPECT_GT(count(0, 95, 20, 545, 320), 1000) << "lines of text";
        EXPECT_TRUE(LabelReads("Страница 1"));
    });
    User::looks.push_back([] { EXPECT_TRUE(LabelReads("Страница 2")); });
    PageView(1);
    EXPECT_EQ(User::keysWithGraphics, 2);
}

TEST_F(PageViewTest, LabelShowsTheSequenceNumberWithANumberingOffset) {
    Settings.NumberOffset = 4; // numbering starts at 5
    LoadPages(2);
    User::keys = {Key::End};
    User::looks.push_back([] {
        EXPECT_TRUE(LabelReads("Страница 1"));
        EXPECT_FALSE(LabelReads("Страница 5"));
        // The foot line inside the page carries the printed number.
        EXPECT_NE(OutputLine(CurrentPageGeometry().headSlot, 0).find("Page 5"), std::string::npos);
    });
    User::looks.push_back([] { EXPECT_TRUE(LabelReads("Страница 2")); });
    PageView(1);
}

TEST_F(PageViewTest, KeysScrollAndLeafWhatIsDrawn) {
    LoadPages(2); // L = 53
    // The ranges to expect after each key are 2-51, 8-57, then page 2 at 1-50, then 2-51. The last
    // PgDn resets the range to 1-50 without drawing, so 2-51 stays in the picture.
    User::keys = {Key::Down, Key::CtrlEnd, Key::PgDn, Key::Down, Key::PgDn};
    User::looks.push_back([] { EXPECT_EQ(PageArea(), PageAreaFor(1, 50)); });
    User::looks.push_back([] { EXPECT_EQ(PageArea(), PageAreaFor(2, 51)); });
    User::looks.push_back(
        [] { EXPECT_EQ(PageArea(), PageAreaFor(8, 57)) << "the foot line at the bottom"; });
    User::looks.push_back(
        [] { EXPECT_EQ(PageArea(), PageAreaFor(1, 50)) << "page 2 from the top"; });
    User::looks.push_back([] { EXPECT_EQ(PageArea(), PageAreaFor(2, 51)); });
    // PgDn on the last page draws nothing new: the picture is not shown again.
    int presentsBefore = -1;
    User::looks.push_back([&] {
        // The count is taken after PgDn, so the one more present expected in the next look belongs
        // to Down alone.
        presentsBefore = SurfacePresentCount();
        EXPECT_EQ(PageArea(), PageAreaFor(2, 51)) << "not redrawn";
    });
    User::keys.push_back(Key::Down); // after the reset to 1-50 this shows 2-51 again
    User::looks.push_back([&] {
        EXPECT_EQ(SurfacePresentCount(), presentsBefore + 1);
        EXPECT_EQ(PageArea(), PageAreaFor(2, 51));
    });
    PageView(1);
    // Six scripted keys and the closing Esc. A look that did not run would show up here as a
    // smaller number.
    EXPECT_EQ(User::keysWithGraphics, 7);
}

TEST_F(PageViewTest, OnePageTextPgUpAndPgDnLeaveThePictureAlone) {
    LoadPages(1);
    // On a text of one page PgUp and PgDn have nowhere to go, and the page is read again without
    // being drawn. Home asks for a redraw even when page 1 is shown already.
    User::keys = {Key::PgUp, Key::PgDn, Key::Home};
    int presents = 0;
    User::looks.push_back([&] { presents = SurfacePresentCount(); });
    User::looks.push_back([&] { EXPECT_EQ(SurfacePresentCount(), presents); });
    User::looks.push_back([&] { EXPECT_EQ(SurfacePresentCount(), presents); });
    User::looks.push_back([&] {
        EXPECT_EQ(SurfacePresentCount(), presents + 1) << "Home draws the page again";
        EXPECT_TRUE(LabelReads("Страница 1"));
    });
    PageView(1);
}

TEST_F(PageViewTest, EscGivesBackTheTextScreenCellForCell) {
    LoadPages(2);
    // A screen with every cell different, as a menu screen would be.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            CellAt(c, r) =
                Cell{static_cast<std::uint8_t>(r * 80 + c), static_cast<std::uint8_t>(r + c)};
    // The character byte wraps at 256, but together with the second byte each cell is still
    // unique: row 1, column 1 gives 81 and 2; row 4, column 17 gives 81 again, but with 21. A cell
    // put back in the wrong place is therefore noticed.
    Cell before[25][80];
    std::memcpy(before, Video.cells, sizeof before);
    // Compared at the end, so a window the view opened and did not take down would be found even
    // if the cells matched.
    const int windows = ShownWindowCount();
    User::keys = {Key::Down, Key::PgDn, Key::CtrlEnd};
    PageView(1);
    EXPECT_EQ(std::memcmp(before, Video.cells, sizeof before), 0);
    EXPECT_FALSE(GraphicsStarted());
    EXPECT_EQ(ShownWindowCount(), windows);
    EXPECT_EQ(Video.cursor, CursorShape::Hidden);
    // Three scripted keys and Esc.
    EXPECT_EQ(User::keysWithGraphics, 4);
    EXPECT_EQ(PageSlot(0, 3).str(), Utf8ToCp866("Стр. 2, строка 1")) << "the page stays in side 0";
}

TEST_F(PageViewTest, FirstPageThatCannotBeReadKeepsGraphicsOff) {
    LoadPages(2);
    // Starts from the real operations and replaces the write alone, so the later read still goes
    // to the real file.
    VArrayFileOps failing = VArrayRealFileOps();
    failing.pwrite = FailWrite;
    // Installed just around StorePage: the loss happens here, and PageView then runs with the
    // usual operations. failing is a local, so it must not stay installed after the test.
    VArraySetFileOps(&failing);
    ASSERT_FALSE(StorePage(0)); // page 1 is lost
    VArraySetFileOps(nullptr);
    PageView(1);
    EXPECT_EQ(User::errors, std::vector<std::string>{"Ошибка чтения из временного файла"});
    // The page is read before graphics start, so the message appears on the text screen and no key
    // is asked for in graphics.
    EXPECT_EQ(User::errorWithGraphics, std::vector<bool>{false});
    EXPECT_EQ(User::keysWithGraphics, 0);
}

TEST_F(PageViewTest, GraphicsThatCannotStartAreReportedAndTheScreenStays) {
    LoadPages(1);
    // The first function is the one that starts the presenter, and it refuses. The object is
    // static because its address is handed over and is still set when the test body ends.
    static const GraphicsPresenter refusing = {"refusing", [] { return false; }, [] {}, nullptr,
                                               [] {}};
    UseGraphicsPresenter(&refusing);
    // Puts something on the screen, so that the comparison afterwards is not one of blank cells.
    WriteAt("menu", 1, 1, 0x70);
    Cell before[25][80];
    std::memcpy(before, Video.cells, sizeof before);
    PageView(1);
    EXPECT_EQ(User::errors, std::vector<std::string>{"Вся свободная память исчерпана"});
    EXPECT_EQ(User::keysWithGraphics, 0);
    EXPECT_EQ(std::memcmp(before, Video.cells, sizeof before), 0);

    // Without a screen-save buffer the view does not start either.
    UseGraphicsPresenter(&HeadlessGraphicsPresenter);
    // The working presenter is back, so the null buffer is the one thing left that can refuse the
    // start; the message is the same.
    ScreenSaveBuffer = nullptr;
    User::errors.clear();
    PageView(1);
    EXPECT_EQ(User::errors, std::vector<std::string>{"Вся свободная память исчерпана"});
    EXPECT_EQ(User::keysWithGraphics, 0);
}

TEST_F(PageViewTest, ReadFailureAfterLeafingClosesGraphicsBeforeTheMessage) {
    LoadPages(3);
    VArrayFileOps failing = VArrayRealFileOps();
    failing.pwrite = FailWrite;
    VArraySetFileOps(&failing);
    ASSERT_FALSE(StorePage(1)); // page 2 is lost
    VArraySetFileOps(nullptr);
    WriteAt("menu", 1, 1, 0x70);
    // Page 1 reads well and opens the view. PgDn then asks for the lost page 2, so the failure
    // comes while graphics are on.
    User::keys = {Key::PgDn};
    PageView(1);
    EXPECT_EQ(User::errors, std::vector<std::string>{"Ошибка чтения из временного файла"});
    EXPECT_EQ(User::errorWithGraphics, std::vector<bool>{false});
    // PgDn is the one key pressed in graphics. The view leaves by itself after the failed read,
    // and the Enter that closes the message is not counted.
    EXPECT_EQ(User::keysWithGraphics, 1);
    EXPECT_EQ(ScreenRowUtf8(1, 1, 4), "menu") << "the text screen was back under the message";
    EXPECT_FALSE(GraphicsStarted());
}

// An underlined head is shown with a line under it.
TEST_F(PageViewTest, UnderlinedHeadIsDrawnUnderlined) {
    // Graphics are started directly, without PageView: the two calls that draw a line need no
    // loaded text.
    StartGraphics(3, 1, "");
    ASSERT_EQ(GraphicsResult(), GraphicsOk);
    PreparePageArea();
    ShowViewLine("Page 5");
    auto plain = PageArea();
    PreparePageArea();
    // 6 is the length of "Page 5", and the last loop wants the line under all six characters. The
    // page area was prepared again, so both drawings begin at the same place.
    ShowViewLine("Page 5", 6);
    auto underlined = PageArea();
    std::vector<std::pair<int, int>> added;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == underlined[i]) continue;
        EXPECT_EQ(underlined[i], 0) << "only black added";
        // Turns the index back into column and row inside the page area, which is 461 pixels wide.
        added.push_back({static_cast<int>(i % 461), static_cast<int>(i / 461)});
    }
    // Must hold before added.front() is used.
    ASSERT_FALSE(added.empty());
    const int row = added.front().second;
    for (auto [x, y] : added)
        EXPECT_EQ(y, row) << "one row";
    // TextWidth measures with the current text style, so the style of the view's lines is set
    // first. The text begins 5 pixels inside the page area.
    SetTextStyle(SmallFont, HorizontalText, 3);
    for (int x = 5; x < 5 + TextWidth("Page 5"); ++x)
        EXPECT_EQ(underlined[static_cast<std::size_t>(row) * 461 + x], 0)
            << "under all of it, x " << x;
    CloseGraphics();
}

namespace {
// A presenter of a 1600 x 1000 terminal: the picture drawn at its room,
// 1600 x 960 (one text row short), as the terminal presenters draw it.
constexpr int BigW = 1600, BigH = 960;
// One colour number per pixel, row after row, 1,536,000 in all. Each present overwrites it, so a
// look sees the latest picture.
std::vector<std::uint8_t> bigPicture;
const GraphicsPresenter BigPresenter = {
    "big",
    [] {
        // The output size is told at the start, before anything is drawn, so the rendering at 1600
        // x 960 is known from the first picture on.
        SetSurfaceOutputSize(BigW, BigH);
        return true;
    },
    [] {
        bigPicture.resize(static_cast<std::size_t>(BigW) * BigH);
        RenderSurface(bigPicture.data(), BigW, BigH);
        // With the variable set, each present leaves its picture in that directory, numbered by
        // the present count, so that a whole run can be looked through.
        if (const char *dir = std::getenv("PFBK_PICTURE_DIR"))
            WritePicturePng(std::string(dir) + "/view" + std::to_string(SurfacePresentCount()) +
                                ".png",
                            bigPicture.data(), BigW, BigH);
    },
    nullptr, [] {}};

std::uint8_t BigAt(int x, int y) {
    return bigPicture[static_cast<std::size_t>(y) * BigW + x];
}

// The longest run of white along a picture row.
int WhiteRun(int y) {
    // run falls back to 0 at each pixel that is not white, so a row crossed by text gives just its
    // widest gap, and a row white from edge to edge gives BigW.
    int best = 0, run = 0;
    for (int x = 0; x < BigW; ++x) {
        run = BigAt(x, y) == 15 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

int Count(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            n += BigAt(x, y) == colour;
    return n;
}
} // namespace

// 1600 x 960: the screen is 2.5 times the design's (1600 x 875, centred
// down); the page's text is set at that size in type, black with its edges
// in greys, not the 640 x 350 screen blown up.
TEST_F(PageViewTest, LargerOutputIsDrawnAtItsOwnSizeInType) {
    LoadPages(2);
    UseGraphicsPresenter(&BigPresenter);
    User::looks.push_back([] {
        ASSERT_EQ(bigPicture.size(), static_cast<std::size_t>(BigW) * BigH);
        const RasterRect page = MapRect(FitScreen(BigW, BigH), {90, 15, 550, 325});
        EXPECT_EQ(page.x2 - page.x1 + 1, 1152) << "the page area";
        EXPECT_EQ(WhiteRun(page.y1 + 3), 1152);
        EXPECT_EQ(BigAt(800, 10), 0) << "black above the screen";
        const int design =
            static_cast<int>(std::count(&Surface.pixels[15][90], &Surface.pixels[325][551], 0));
        int ink = 0, greys = 0;
        for (int y = page.y1; y <= page.y2; ++y)
            for (int x = page.x1; x <= page.x2; ++x) {
                ink += BigAt(x, y) == 0;
                greys += BigAt(x, y) >= FirstTypeGrey;
            }
        // The type is larger than the design's strokes, and smooth: the
        // screen blown up would have no greys at all.
        EXPECT_GT(ink, design);
        EXPECT_GT(greys, ink) << "smooth edges";
        EXPECT_EQ(Count(14, page.x1, page.y1, page.x2, page.y2), 0) << "no colour but the type's";
        // The help line names the zoom keys, ending where the design's does.
        EXPECT_GT(Count(14, 160 * 5 / 2, 875 * 334 / 350 + 42, 370 * 5 / 2, 959), 200);
    });
    PageView(1);
    EXPECT_EQ(User::keysWithGraphics, 1);
}

TEST_F(PageViewTest, PlusEnlargesThePageToThePicturesWidthAndMinusGoesBack) {
    LoadPages(2);
    UseGraphicsPresenter(&BigPresenter);
    // 42 is the black strip above the screen. The enlarged page ends at design row 330, which is
    // picture row 42 + 825 = 867.
    const int top = 42, zoomRowsEnd = top + 330 * 5 / 2;
    std::vector<std::uint8_t> whole;
    int presents = 0;
    User::keys = {Key::Char('+'), Key::Down, Key::PgDn, Key::End, Key::Char('-')};
    User::looks.push_back([&] {
        whole = bigPicture;
        // Not enlarged, the page area is 1152 wide, so a limit of 1200 tells it from the full
        // 1600.
        EXPECT_LT(WhiteRun(400), 1200);
    });
    User::looks.push_back([&] {
        EXPECT_TRUE(CurrentSurfaceZoom().on);
        EXPECT_EQ(WhiteRun(top + 10), BigW) << "the page's width fills the picture";
        EXPECT_EQ(BigAt(2, zoomRowsEnd - 1), 15);
        EXPECT_EQ(BigAt(2, zoomRowsEnd + 1), 1) << "the label's rows are not covered";
        EXPECT_TRUE(LabelReads("Страница 1"));
        // Kept for the next look: a Down that moves just the window must still present the picture
        // once.
        presents = SurfacePresentCount();
    });
    User::looks.push_back([&] {
        EXPECT_EQ(CurrentSurfaceZoom().top, ZoomStep) << "Down moves over the page";
        EXPECT_EQ(SurfacePresentCount(), presents + 1);
    });
    User::looks.push_back([&] {
        EXPECT_TRUE(CurrentSurfaceZoom().on) << "PgDn keeps the zoom";
        EXPECT_EQ(CurrentSurfaceZoom().top, 0) << "and shows the page from its top";
        EXPECT_TRUE(LabelReads("Страница 2"));
    });
    User::looks.push_back([&] {
        EXPECT_EQ(CurrentSurfaceZoom().top, PageAreaRows - ZoomShownRows);
        // PageArea reads the surface, which keeps the design's coordinates under the zoom, so it
        // can be compared with an ordinary drawing of slots 8-57.
        EXPECT_EQ(PageArea(), PageAreaFor(8, 57)) << "End: the page's foot";
    });
    User::looks.push_back([&] {
        EXPECT_FALSE(CurrentSurfaceZoom().on);
        EXPECT_LT(WhiteRun(400), 1200);
    });
    PageView(1);
    // Five scripted keys and Esc, one for each look.
    EXPECT_EQ(User::keysWithGraphics, 6);
}

namespace {
std::vector<std::string> Words(const std::string &utf8) {
    std::vector<std::string> words;
    std::string w;
    // The added space ends the last word; without it a text that ends in a letter would lose that
    // word.
    for (char c : utf8 + " ") {
        // Bytes from 0x80 up belong to UTF-8 letters and stay in the word, so Cyrillic is not cut
        // apart. They are tested first, so isalnum gets plain ASCII alone.
        const bool part = static_cast<unsigned char>(c) >= 0x80 || std::isalnum(c);
        if (part) {
            w += c;
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    return words;
}
} // namespace

// Legible, not only large: OCR reads the enlarged page's first lines back,
// word after word in order (tesseract with its Russian data).
TEST_F(PageViewTest, EnlargedPageReadsBackThroughOcr) {
    if (std::system("tesseract --list-langs 2>/dev/null | grep -qx rus") != 0)
        GTEST_SKIP() << "tesseract with its Russian data is not installed";
    const std::vector<std::string> lines = {
        "Как сделать книжку из текста",
        "Текст делится на страницы по строкам",
        "Каждая страница получает заголовок",
        "Листы складываются пополам и вкладываются",
        "Просмотр показывает страницы как на бумаге",
        "Печать идет тетрадками по сорок страниц",
    };
    std::string text;
    for (const std::string &l : lines)
        text += l + "\r\n";
    std::ofstream("ocr.txt", std::ios::binary) << Utf8ToCp866(text);
    LoadText("ocr.txt");
    ASSERT_FALSE(Document.NoTextLoaded);
    UseGraphicsPresenter(&BigPresenter);
    User::keys = {Key::Char('+')};
    std::string read;
    User::looks.push_back(nullptr);
    User::looks.push_back([&] {
        const std::string png = testing::TempDir() + "page_view_ocr.png";
        ASSERT_TRUE(WritePicturePng(png, bigPicture.data(), BigW, BigH));
        read = ShellOutput("OMP_THREAD_LIMIT=1 tesseract '" + png + "' - -l rus 2>/dev/null");
        std::remove(png.c_str());
    });
    PageView(1);
    std::vector<std::string> want;
    for (const std::string &l : lines)
        for (const std::string &w : Words(l))
            want.push_back(w);
    const std::vector<std::string> got = Words(read);
    std::size_t found = 0, at = 0;
    for (const std::string &w : want)
        for (std::size_t i = at; i < got.size(); ++i)
            if (got[i] == w) {
                ++found;
                at = i + 1;
                break;
            }
    EXPECT_GE(found * 2, want.size()) << "read: " << read;
}

namespace {
// A presenter at the size a terminal of 80 x 25 cells of 10 x 19 pixels
// gives a picture: 800 x 475.
constexpr int UsualW = 800, UsualH = 475;
std::vector<std::uint8_t> usualPicture;
const GraphicsPresenter UsualPresenter = {"usual",
                                          [] {
                                              SetSurfaceOutputSize(UsualW, UsualH);
                                              return true;
                                          },
                                          [] {
                                              usualPicture.resize(static_cast<std::size_t>(UsualW) *
                                                                  UsualH);
                                              RenderSurface(usualPicture.data(), UsualW, UsualH);
                                          },
                                          nullptr, [] {}};

// Russian prose, a page of it in lines of at most 96 characters.
std::string RussianPage() {
    const std::string prose =
        "Осенью в нашем городе рано темнеет, и по вечерам люди собираются у окон, где горит свет. "
        "Старый библиотекарь открывает двери ровно в девять часов и закрывает их, когда последний "
        "читатель уходит домой с новой книгой под мышкой. На полках стоят словари, учебники, "
        "романы и сборники стихов, которые давно никто не брал в руки. Дети приходят после школы, "
        "садятся за длинный стол и рисуют карты далеких стран, о которых прочитали в журналах. "
        "Весной река выходит из берегов, и рыбаки чинят лодки на песчаном откосе возле моста. "
        "Летом в саду созревают яблоки, вишни и крупная смородина, а бабушка варит варенье в "
        "медном тазу. Соседи спорят о погоде, о ценах на рынке и о том, когда починят дорогу. "
        "Учитель математики живет на втором этаже и каждое утро поливает цветы на балконе. "
        "Почтальон приносит письма и газеты, иногда посылки, завернутые в плотную бумагу. "
        "Зимой улицы засыпает снегом, дворники расчищают тропинки, а мальчишки строят крепости. "
        "В субботу на площади играет оркестр, и пожилые пары танцуют вальс под старыми липами. "
        "Молодой врач из районной больницы ездит по деревням на велосипеде и лечит всех подряд. "
        "Вечером над крышами поднимается дым из труб, пахнет хлебом, смолой и мокрыми листьями. "
        "Каждый житель знает здесь друг друга по имени, и новости расходятся быстрее ветра. "
        "Художник снимает комнату у реки и пишет пейзажи, которые потом продает на ярмарке. "
        "Механик чинит старые часы, радиоприемники и швейные машинки в маленькой мастерской. "
        "Девочка с косичками каждый день гуляет с собакой вдоль набережной до самого маяка. "
        "Ночью в поле слышно, как перекликаются птицы и шумит поезд на далеком перегоне. "
        "Так проходят годы, сменяются времена года, а город остается тихим и немного сонным. "
        "Гости, которые приезжают сюда летом, удивляются, как спокойно и неторопливо тут живут. "
        "Они фотографируют церковь на холме, деревянные дома с резными наличниками и пристань. "
        "На прощание им дарят банку меда, пирог с капустой и обещают ждать следующим летом. ";
    std::string page, line, word;
    for (char c : prose) {
        if (c != ' ') {
            word += c;
            continue;
        }
        if (Utf8ToCp866(line + " " + word).size() > 96) {
            page += line + "\r\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    }
    return page + line + "\r\n";
}

// The words of an OCR's text found among those of the page, each once.
double ShareRead(const std::vector<std::string> &want, const std::string &read) {
    std::vector<std::string> got = Words(read);
    std::size_t found = 0;
    for (const std::string &w : want) {
        const auto at = std::find(got.begin(), got.end(), w);
        if (at == got.end()) continue;
        ++found;
        got.erase(at);
    }
    return want.empty() ? 0 : static_cast<double>(found) / static_cast<double>(want.size());
}
} // namespace

// At the size of an ordinary terminal, not enlarged, a page of Russian reads
// back through OCR: the type is the PDF's font at the picture's own size.
TEST_F(PageViewTest, RussianPageAtAnOrdinarySizeReadsBackThroughOcr) {
    if (std::system("tesseract --list-langs 2>/dev/null | grep -qx rus") != 0)
        GTEST_SKIP() << "tesseract with its Russian data is not installed";
    const std::string text = RussianPage();
    std::ofstream("ocr.txt", std::ios::binary) << Utf8ToCp866(text);
    LoadText("ocr.txt");
    ASSERT_FALSE(Document.NoTextLoaded);
    UseGraphicsPresenter(&UsualPresenter);
    std::string read;
    int greys = 0;
    User::looks.push_back([&] {
        // Each pixel read as 2 x 2, as a screen of twice the density shows
        // it: tesseract reads lines some 30 pixels high best. Only the page
        // area is read.
        const RasterRect page = MapRect(FitScreen(UsualW, UsualH), {90, 15, 550, 325});
        const int w = page.x2 - page.x1 + 1, h = page.y2 - page.y1 + 1;
        std::vector<std::uint8_t> doubled(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < 2 * h; ++y)
            for (int x = 0; x < 2 * w; ++x)
                doubled[static_cast<std::size_t>(y) * 2 * w + x] =
                    usualPicture[static_cast<std::size_t>(page.y1 + y / 2) * UsualW + page.x1 +
                                 x / 2];
        const std::string png = testing::TempDir() + "page_view_usual.png";
        ASSERT_TRUE(WritePicturePng(png, doubled.data(), 2 * w, 2 * h));
        read = ShellOutput("OMP_THREAD_LIMIT=1 tesseract '" + png + "' - -l rus 2>/dev/null");
        std::remove(png.c_str());
        std::vector<bool> used(256);
        for (std::uint8_t c : usualPicture)
            used[c] = true;
        for (int c = 16; c < 256; ++c)
            greys += used[c];
    });
    PageView(1);
    const double share = ShareRead(Words(text), read);
    std::printf("OCR read %.0f %% of the page's words\n", share * 100);
    EXPECT_GE(share, 0.8) << "read: " << read;
    EXPECT_GT(greys, 0) << "the type's edges are smooth";
    EXPECT_LE(greys, TypeLevels - 2) << "in no more than 16 levels, ink and paper included";
}

// A page CP866 cannot show as it is written is set in type even at the
// screen's own size: its Greek letters are no stroked '?'.
TEST_F(PageViewTest, GreekPageIsSetInTypeAtTheScreensOwnSize) {
    std::ofstream("el.txt", std::ios::binary) << "Η γλώσσα είναι το σπίτι του ανθρώπου.\n";
    LoadText("el.txt");
    ASSERT_FALSE(Document.NoTextLoaded);
    int greys = -1;
    User::looks.push_back([&] {
        std::vector<std::uint8_t> own(static_cast<std::size_t>(SurfaceWidth) * SurfaceHeight);
        RenderSurface(own.data(), SurfaceWidth, SurfaceHeight);
        greys = static_cast<int>(std::count_if(own.begin(), own.end(),
                                               [](std::uint8_t c) { return c >= FirstTypeGrey; }));
    });
    PageView(1);
    EXPECT_GT(greys, 50);
}

// The type's glyphs: the monospaced face's own, an ideograph from a face
// fontconfig finds for it, none for a character no font has; a line that
// needs shaping as the PDF shapes it.
TEST(PageViewType, GlyphsComeFromTheMonospacedFaceOrAFallback) {
    std::string why;
    if (!PageViewTypeReady(why)) GTEST_SKIP() << Cp866ToUtf8(why);
    const TypeGlyphSource &type = PageViewType();
    int em = 0, baseline = 0;
    ASSERT_TRUE(type.fit(12, 20, em, baseline));
    EXPECT_EQ(em, 19) << "as wide as the cell allows";
    ASSERT_TRUE(type.fit(12, 8, em, baseline));
    EXPECT_EQ(em, 9) << "as high as the line allows";
    EXPECT_FALSE(type.fit(2, 2, em, baseline)) << "too small for type";
    GlyphCoverage g{};
    ASSERT_TRUE(type.glyph(U'Ж', 20, g));
    EXPECT_GT(g.width, 5);
    EXPECT_EQ(g.advance, 12) << "DejaVu Sans Mono's 0.6 em";
    EXPECT_FALSE(type.glyph(0x10FFFD, 20, g));
    // A line of scripts that need no shaping is set a character at a time;
    // a Hebrew word is laid out as the PDF lays it out, right to left.
    std::vector<PlacedGlyph> placed;
    EXPECT_FALSE(type.shape("Кириллица, Ελληνικά, 天地", 20, 12, placed));
    ASSERT_TRUE(type.shape("  אב", 20, 12, placed));
    ASSERT_EQ(placed.size(), 2u);
    GlyphCoverage bet{};
    ASSERT_TRUE(type.glyph(U'ב', 20, bet));
    const PlacedGlyph &left = placed[0].x < placed[1].x ? placed[0] : placed[1];
    EXPECT_GE(left.x, 2 * 12 - 2) << "after the two blanks";
    ASSERT_EQ(left.coverage.width, bet.width) << "bet, the second letter, on the left";
    EXPECT_TRUE(std::equal(bet.alpha, bet.alpha + bet.width * bet.height, left.coverage.alpha));
    FaceFile cjk;
    if (!FindFaceFor(U'天', "", cjk)) GTEST_SKIP() << "no font has ideographs (fonts-noto-cjk)";
    ASSERT_TRUE(type.glyph(U'天', 20, g));
    EXPECT_GE(g.advance, 18) << "an ideograph is an em wide";
}
