// How the surface reaches a display: the sixel encoding (decoded back
// here), the 4:3 picture size, SDL keys as BIOS codes, and the key wait
// that shows the surface when it changed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "tests/support/picture_decoders.h"
#include "ui/graphics/kitty_encoder.h"
#include "ui/graphics/picture_fit.h"
#include "ui/graphics/presenter.h"
#include "ui/graphics/presenter_choice.h"
#include "ui/graphics/sdl_presenter.h"
#include "ui/graphics/sixel_encoder.h"
#include "ui/graphics/surface.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/terminal/graphics_replies.h"

// Checks the steps between the drawn surface and a display without opening a real window or asking
// a real terminal. Encoders are tested by decoding their output and comparing pixels; sizes, key
// codes, presenter choice and terminal answers are pure functions run over tables of cases. The
// key wait runs against a substitute presenter whose key queue and show counter are file-level
// state, refilled and reset by the test that uses them. The chosen presenter and the requested way
// are settings that outlive a test, so the tests that set them also put them back.
TEST(Sixel, EncodedPictureDecodesToTheSamePixels) {
    // 13 rows: two full bands and a short one; every colour, runs and single pixels.
    const int w = 37, h = 13;
    std::vector<std::uint8_t> pic(static_cast<std::size_t>(w) * h);
    // Columns 0 to 19 are one run of colour 1. From column 20 the colour steps by 7 modulo 16, so
    // neighbours always differ and the 17 columns left hold all 16 colours in every row: row 0
    // goes 12, 3, 10 and so on.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic[static_cast<std::size_t>(y) * w + x] =
                (x < 20) ? 1 : static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
    const std::string s = EncodeSixel(pic, w, h);
    int dw = 0, dh = 0;
    std::vector<int> got;
    ASSERT_TRUE(DecodeSixel(s, dw, dh, got));
    // The sizes must match before the loop below, which uses one index for both pictures; with
    // another width the same index would mean another pixel.
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    for (std::size_t i = 0; i < pic.size(); ++i)
        ASSERT_EQ(got[i], pic[i]) << "pixel " << i;
    // Sixel writes a repeat as !count and then the character. Colour 1 also falls on column 20 in
    // row 7 (161 % 16 = 1), but only in that row of its band, so the character differs there and
    // the run still ends at 20.
    EXPECT_NE(s.find("!20"), std::string::npos) << "long runs are repeated, not spelled out";
    // Register 6, colour system 2 (RGB), each part in per cent. EGA brown is 170, 85, 0 out of
    // 255; 170 * 100 / 255 is 66.7 and is cut to 66, not rounded up.
    EXPECT_NE(s.find("#6;2;66;33;0"), std::string::npos) << "brown as on the EGA";
}

TEST(PictureFit, ScreenKeepsItsShapeAndIsCentred) {
    struct Case {
        int w, h;
        // Both corners are inclusive. For 1600 x 960 the height is 1600 * 350 / 640 = 875, the
        // spare 85 rows put 42 above, and the last row is 42 + 875 - 1 = 916. For 1000 x 1000 the
        // height 546.875 is cut to 546.
        RasterRect shown;
    } cases[] = {
        {640, 350, {0, 0, 639, 349}},     // the design's size: pixel for pixel
        {1600, 960, {0, 42, 1599, 916}},  // 80 x 25 cells of 1600 x 1000, one row short
        {1000, 1000, {0, 227, 999, 772}}, // taller than wide
        {2000, 350, {680, 0, 1319, 349}}, // wider: centred across
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const RasterRect r = ScreenInPicture(c.w, c.h);
        EXPECT_EQ(r.x1, c.shown.x1);
        EXPECT_EQ(r.y1, c.shown.y1);
        EXPECT_EQ(r.x2, c.shown.x2);
        EXPECT_EQ(r.y2, c.shown.y2);
    }
}

// A terminal's pixel size may count its border (xterm adds 2 pixels each
// side): a picture sized from it would reach into the last text row and
// scroll the top of the picture off the screen.
TEST(PictureFit, TerminalRoomIsWholeCellsAndOneRowShort) {
    struct Case {
        // The cell size is a whole-number division, which drops the border: 804 / 80 = 10 and 504
        // / 25 = 20. The room is then 80 * 10 = 800 wide and (25 - 1) * 20 = 480 high.
        int px, py, cols, rows, roomW, roomH;
    } cases[] = {
        {804, 504, 80, 25, 800, 480},      // xterm, 10 x 20 cells and its border
        {800, 500, 80, 25, 800, 480},      // no border
        {1926, 1084, 240, 54, 1920, 1060}, // 8 x 20 cells
        {640, 20, 80, 1, 640, 20},         // a single row leaves the height alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "x" + std::to_string(c.py));
        PictureSize room = TerminalPictureRoom(c.px, c.py, c.cols, c.rows);
        EXPECT_EQ(room.width, c.roomW);
        EXPECT_EQ(room.height, c.roomH);
    }
}

TEST(SdlKeys, MapToTheBiosCodesOfTheView) {
    // A code of 0 means the key gives nothing here. The keypad digits count as cursor keys only
    // while Num Lock is off, whereas keypad plus and minus give their character either way. Either
    // Ctrl key turns Home and End into their Ctrl codes.
    struct Case {
        int sym, mod;
        std::uint16_t code;
    } cases[] = {
        {SDLK_PAGEUP, 0, Key::PgUp},
        {SDLK_PAGEDOWN, 0, Key::PgDn},
        {SDLK_HOME, 0, Key::Home},
        {SDLK_END, 0, Key::End},
        {SDLK_HOME, KMOD_LCTRL, Key::CtrlHome},
        {SDLK_END, KMOD_RCTRL, Key::CtrlEnd},
        {SDLK_UP, 0, Key::Up},
        {SDLK_DOWN, 0, Key::Down},
        {SDLK_ESCAPE, 0, Key::Esc},
        {SDLK_RETURN, 0, Key::Enter},
        {SDLK_KP_9, 0, Key::PgUp},
        {SDLK_KP_9, KMOD_NUM, 0},
        {SDLK_KP_1, KMOD_CTRL, Key::CtrlEnd},
        {SDLK_F1, 0, Key::F1},
        {SDLK_a, 0, Key::Char('a')},
        {SDLK_KP_PLUS, 0, Key::Char('+')},
        {SDLK_KP_MINUS, KMOD_NUM, Key::Char('-')},
        {SDLK_LSHIFT, KMOD_LSHIFT, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SdlKeyToBios(c.sym, c.mod), c.code) << "sym " << c.sym << " mod " << c.mod;
}

namespace {
std::deque<std::uint16_t> ownKeys;
// Counts how often the surface was handed to the display; the test compares it around each key
// read.
int presents = 0;
bool OwnOpen() {
    return true;
}
void OwnPresent() {
    ++presents;
}
// Returns at once when the queue is empty, ignoring the timeout, so that a key waiting in the
// other source can be found.
bool OwnPoll(std::uint16_t &code, int) {
    if (ownKeys.empty()) return false;
    code = ownKeys.front();
    ownKeys.pop_front();
    return true;
}
void OwnClose() {}
const GraphicsPresenter Own = {"own", OwnOpen, OwnPresent, OwnPoll, OwnClose};
} // namespace

TEST(GraphicsKeys, SurfaceIsShownOncePerChangeAndKeysComeFromEitherSource) {
    UseGraphicsPresenter(&Own);
    RegisterGraphicsDriverAndFonts();
    StartGraphics(EgaDriver, EgaHiMode, "");
    ASSERT_TRUE(OpenPresenter());
    // Reset after the presenter is opened, so that only what ReadGraphicsKey shows is counted.
    presents = 0;
    ownKeys = {Key::PgDn, Key::Esc};
    EXPECT_EQ(ReadGraphicsKey(), Key::PgDn);
    EXPECT_EQ(presents, 1) << "shown before the first key";
    EXPECT_EQ(ReadGraphicsKey(), Key::Esc);
    EXPECT_EQ(presents, 1) << "nothing changed, nothing shown";
    SetFillStyle(SolidFill, 2);
    // Drawing changes the surface, so the next read must show it again: the count goes from 1 to
    // 2.
    FilledBar(0, 0, 9, 9);
    // The presenter's own queue is empty by now, so this key can only arrive through the headless
    // back-end.
    HeadlessPushKey(Key::Home); // typed in the terminal, not in the window
    EXPECT_EQ(ReadGraphicsKey(), Key::Home);
    EXPECT_EQ(presents, 2);
    CloseGraphics();
    ClosePresenter();
    ForgetGraphicsDriver();
    // A presenter left chosen would be taken as it is by ChooseViewPresenter and upset the tests
    // that follow.
    UseGraphicsPresenter(nullptr);
}

TEST(PresenterChoice, AskedForOrTheFirstThatWorksWhereTheProgramRuns) {
    using P = PreviewWay;
    using K = PreviewWay;
    // kitty, sixel, display, multiplexed, remote, forwarded
    const PreviewPlace kittyTerm{true, false, false, false, true, false};
    // Has a display as well, so this case proves that sixel is preferred to a window.
    const PreviewPlace sixelTerm{false, true, true, false, false, false};
    const PreviewPlace desktop{false, false, true, false, false, false};
    const PreviewPlace inTmux{false, false, true, true, false, false};
    // Differs from the next place only in the last flag: over SSH a display counts only when it is
    // forwarded.
    const PreviewPlace sshNoX{false, false, true, false, true, false};
    const PreviewPlace sshForwardedX{false, false, true, false, true, true};
    const PreviewPlace console{false, false, false, false, false, false};
    struct Case {
        const char *what;
        P requested;
        PreviewPlace place;
        K kind;
    } cases[] = {
        {"kitty over SSH", P::Auto, kittyTerm, K::Kitty},
        {"sixel before a window", P::Auto, sixelTerm, K::Sixel},
        {"a desktop", P::Auto, desktop, K::Window},
        {"tmux: its DISPLAY may be nobody's screen", P::Auto, inTmux, K::Text},
        {"SSH without a forwarded display", P::Auto, sshNoX, K::Text},
        {"SSH with X forwarded", P::Auto, sshForwardedX, K::Window},
        {"the console", P::Auto, console, K::Text},
        {"text asked for", P::Text, kittyTerm, K::Text},
        {"sixel asked for where there is none", P::Sixel, kittyTerm, K::Text},
        {"kitty asked for", P::Kitty, kittyTerm, K::Kitty},
        {"a window asked for in tmux is tried", P::Window, inTmux, K::Window},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChoosePreviewWay(c.requested, c.place), c.kind) << c.what;
    // Every way but the choice itself names the presenter that shows it.
    for (const PreviewWayRec &w : PreviewWays())
        EXPECT_EQ(w.presenter == nullptr, w.way == P::Auto || w.way == P::Text) << w.word;
}

TEST(PresenterChoice, ForwardedDisplaysNameAHost) {
    // A host is any text before the colon except the word unix, which also means the local
    // machine.
    struct Case {
        const char *display;
        bool host;
    } cases[] = {{"localhost:10.0", true}, {"example.org:0", true}, {":0", false},
                 {":1.0", false},          {"unix:0", false},       {"", false}};
    for (const Case &c : cases)
        EXPECT_EQ(DisplayHasHost(c.display), c.host) << c.display;
    // A null pointer is what getenv gives for a variable that is not set, and it must count as no
    // host.
    EXPECT_FALSE(DisplayHasHost(nullptr));
}

// Without a terminal to ask (the headless back-end), a forced terminal
// presenter cannot work: the view says so once and goes to the text view.
TEST(PresenterChoice, ForcedPresenterThatCannotWorkSaysSoOnce) {
    PreviewWay asked = PreviewWay::Auto;
    // The setting is kept as a pointer, so later assignments to the local variable take effect
    // without another call. It must be withdrawn before the variable goes out of scope.
    UsePreviewWay(&asked);
    // Starts at values that are neither the driver nor the mode expected, so the checks show that
    // DetectGraphics filled both in.
    std::int16_t driver = -1, mode = -1;
    DetectGraphics(driver, mode);
    EXPECT_EQ(driver, EgaDriver) << "the surface is the program's own";
    EXPECT_EQ(mode, EgaHiMode);
    std::string why;
    asked = PreviewWay::Kitty;
    // A null presenter stands for the text view; the reason comes back through the argument, in
    // code page 866.
    EXPECT_EQ(ChooseViewPresenter(why), nullptr);
    EXPECT_EQ(Cp866ToUtf8(why), "Терминал не показывает графику kitty");
    EXPECT_EQ(ChooseViewPresenter(why), nullptr);
    EXPECT_EQ(why, "") << "told once a run";
    asked = PreviewWay::Text;
    // Text was asked for, so nothing has failed and there is nothing to tell.
    EXPECT_EQ(ChooseViewPresenter(why), nullptr);
    EXPECT_EQ(why, "");
    // A presenter a test chose is used as it is.
    UseGraphicsPresenter(&HeadlessGraphicsPresenter);
    // The request is still for text here: a presenter set directly wins over it.
    EXPECT_EQ(ChooseViewPresenter(why), &HeadlessGraphicsPresenter);
    UseGraphicsPresenter(nullptr);
    UsePreviewWay(nullptr);
}

// A picture comes back from its PNG as the colours of its pixels: large
// enough for several chunks, an odd width (half a byte at each row's end),
// and a palette past 16 colours (a byte a pixel), where a number past the
// palette shows its first colour.
TEST(Kitty, EncodedPictureDecodesToTheSameColours) {
    struct Case {
        int w, h, colours;
    } cases[] = {{300, 211, 16}, {7, 3, 16}, {33, 5, 200}, {4, 2, 1}};
    // Filled to 256 entries even where a case uses fewer, and red alone tells them all apart. An
    // index wrongly let through past the case's palette would therefore show as a wrong colour.
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 7)};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "/" +
                     std::to_string(c.colours));
        std::vector<std::uint8_t> pic(static_cast<std::size_t>(c.w) * c.h);
        for (std::size_t i = 0; i < pic.size(); ++i)
            pic[i] = static_cast<std::uint8_t>(i * 2654435761u >> 7); // little to deflate
        const std::string s = EncodeKittyIndexed(pic, c.w, c.h, palette.data(), c.colours);
        std::string keys, payload;
        ASSERT_TRUE(SplitKitty(s, keys, payload));
        // The last four characters are left out, the length of the chunk key ,m=0 or ,m=1, which
        // depends on whether more chunks follow. The rest is fixed: send and show a PNG inline,
        // without replies and without moving the cursor.
        EXPECT_EQ(keys.substr(0, keys.size() - 4), "a=T,t=d,f=100,i=1,p=1,q=2,C=1");
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(DecodeKitty(s, w, h, rgb));
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        for (std::size_t i = 0; i < pic.size(); ++i) {
            // Pixel 1 has the value 243 in every case, which is past all four palettes, so colour
            // 0 (0, 255, 0) is expected there.
            const Rgb &want = palette[pic[i] < c.colours ? pic[i] : 0];
            ASSERT_EQ(rgb[3 * i], want.r) << i;
            ASSERT_EQ(rgb[3 * i + 1], want.g) << i;
            ASSERT_EQ(rgb[3 * i + 2], want.b) << i;
        }
    }
}

TEST(TerminalAnswers, GraphicsRepliesAreTakenOutOfWhatWasRead) {
    struct Case {
        const char *what;
        std::string bytes;
        bool complete, kitty, sixel;
        // The terminal reports height before width: 4;1000;1600t is an area 1600 wide and 1000
        // high, and 6;40;20t a cell 20 wide and 40 high. Sixel is known by a 4 among the device
        // attributes.
        int areaW, areaH, cellW, cellH;
        std::string left;
    } cases[] = {
        {"kitty: OK, sizes, no sixel",
         "\x1b_Gi=31;OK\x1b\\\x1b[4;1000;1600t\x1b[6;40;20t\x1b[?62;22c", true, true, false, 1600,
         1000, 20, 40, ""},
        {"xterm -ti vt340: no kitty answer, sixel", "\x1b[4;700;1000t\x1b[?63;1;2;4;6;9c", true,
         false, true, 1000, 700, 0, 0, ""},
        {"kitty's refusal is no kitty", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62c", true, false,
         false, 0, 0, 0, 0, ""},
        {"keys typed in between stay", "a\x1b_Gi=31;OK\x1b\\b\x1b[?1;2cc", true, true, false, 0, 0,
         0, 0, "abc"},
        {"not yet complete", "\x1b_Gi=31;OK\x1b\\\x1b[4;10", false, true, false, 0, 0, 0, 0,
         "\x1b[4;10"},
        {"a cursor key is no size", "\x1b[1;5A\x1b[?62c", true, false, false, 0, 0, 0, 0,
         "\x1b[1;5A"},
    };
    for (const Case &c : cases) {
        TerminalGraphics g{false, false, false, 0, 0, 0, 0};
        // A copy, because the call cuts the replies out of the string it is given. Typed keys and
        // a half-read reply must remain in it, the latter to be completed by the next read.
        std::string bytes = c.bytes;
        // The answer is complete once the device attributes, ending in c, have come. Without them
        // the result is false, even if kitty has already answered.
        EXPECT_EQ(TakeGraphicsReplies(bytes, g), c.complete) << c.what;
        EXPECT_EQ(g.kitty, c.kitty) << c.what;
        EXPECT_EQ(g.sixel, c.sixel) << c.what;
        EXPECT_EQ(g.areaWidth, c.areaW) << c.what;
        EXPECT_EQ(g.areaHeight, c.areaH) << c.what;
        EXPECT_EQ(g.cellWidth, c.cellW) << c.what;
        EXPECT_EQ(g.cellHeight, c.cellH) << c.what;
        EXPECT_EQ(bytes, c.left) << c.what;
    }
}

TEST(TerminalAnswers, SixelLimitIsTakenOnlyFromASuccessfulAnswer) {
    struct Case {
        const char *what;
        std::string bytes;
        bool complete;
        // Width comes first in this reply, unlike the size reports above. The second number is the
        // status, and only 0 carries a size. The final letter matters too: ?2;4c begins like a
        // limit but ends in c, so it is device attributes.
        int w, h;
        std::string left;
    } cases[] = {
        {"xterm's default", "\x1b[?2;0;1000;1000S\x1b[?63;4c", true, 1000, 1000, ""},
        {"a failure status tells no size", "\x1b[?2;3;0S\x1b[?63;4c", true, 0, 0, ""},
        {"not known: only the attributes", "\x1b[?62;4c", true, 0, 0, ""},
        {"keys around stay", "x\x1b[?2;0;1920;1080Sy\x1b[?63c", true, 1920, 1080, "xy"},
        {"the attributes still to come", "\x1b[?2;0;800;600S", false, 800, 600, ""},
        {"a device attributes answer of class 2 is no limit", "\x1b[?2;4c", true, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SixelLimitReply r{false, 0, 0};
        std::string bytes = c.bytes;
        EXPECT_EQ(TakeSixelLimitReply(bytes, r), c.complete) << c.what;
        EXPECT_EQ(r.width, c.w) << c.what;
        EXPECT_EQ(r.height, c.h) << c.what;
        EXPECT_EQ(bytes, c.left) << c.what;
    }
}

// Each claim of the terminal's size is taken only when both sides are real
// and at most MaxPictureSide; else the next one is tried.
TEST(TerminalAnswers, PixelSizeComesFromThePlausibleClaim) {
    struct Case {
        const char *what;
        // In order: the kernel's pixel size, columns and rows, the cell size, the area size. When
        // the kernel's claim fails, cells give 80 * 10 = 800 by 25 * 20 = 500. Without columns and
        // rows even a plausible 1600 x 1000 is refused.
        PixelSizeClaims claims;
        bool found;
        int w, h;
    } cases[] = {
        {"the kernel's", {1600, 1000, 80, 25, 10, 20, 0, 0}, true, 1600, 1000},
        {"kernel at its largest: the cells", {65535, 65535, 80, 25, 10, 20, 0, 0}, true, 800, 500},
        {"cells forged too: the area",
         {65535, 65535, 80, 25, 999999, 999999, 1200, 700},
         true,
         1200,
         700},
        {"every claim too large", {65535, 65535, 80, 25, 999999, 20, 999999, 999999}, false, 0, 0},
        {"the largest side taken", {8192, 8192, 80, 25, 0, 0, 0, 0}, true, 8192, 8192},
        {"one pixel more is not", {8193, 100, 80, 25, 0, 0, 0, 0}, false, 0, 0},
        {"no cells, no size", {1600, 1000, 0, 0, 10, 20, 0, 0}, false, 0, 0},
    };
    for (const Case &c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(PlausiblePixelSize(c.claims, w, h), c.found) << c.what;
        // The sizes are compared only on success; what they hold after a refusal is left open.
        if (c.found) {
            EXPECT_EQ(w, c.w) << c.what;
            EXPECT_EQ(h, c.h) << c.what;
        }
    }
}
