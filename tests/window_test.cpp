/*
 * Tests the window stack and coloured text output by reading back the cells of the global `Video`
 * screen. A window is created from the current frame, shadow and explode settings, shown, and
 * hidden again from the top of the stack. Copies of `Video` taken before a step are compared with
 * the screen after it, to prove that hiding restores what was covered. Positions count from 1,
 * while `Video.cells` is indexed from 0, row first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/cp866.h"
#include "ui/headless.h"
#include "ui/text_output.h"
#include "ui/window.h"

namespace {
Window Make(int x1, int y1, int x2, int y2, bool shadow, const std::string &title = "") {
    // The order is top left, bottom left, top right, bottom right, horizontal, vertical. These
    // settings are global and outlast the call, so they are all set anew for each window made
    // here.
    SetFrameChars("╔╚╗╝═║"_cp);
    SetShadow(shadow);
    SetExplode(false, 0, false);
    Window w = nullptr;
    EXPECT_TRUE(CreateWindow(w, x1, y1, x2, y2, true, true, false, 0x70, 0x7F, 0x7E, title));
    return w;
}

// Neighbouring cells in a row or column get different letters, so cells restored one place off
// would not compare equal.
void FillPattern() {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            CellAt(c, r) = Cell{static_cast<std::uint8_t>('A' + (c + r) % 26), 0x1F};
}
} // namespace

TEST(WindowStack, FrameTitleShadowAndSaveUnder) {
    FillPattern();
    VideoState before = Video;
    Window w = Make(20, 7, 59, 17, true, " About ");
    ASSERT_TRUE(ShowWindow(w));

    EXPECT_EQ(CharAt(20, 7), 0xC9);
    EXPECT_EQ(CharAt(59, 17), 0xBC);
    EXPECT_EQ(AttrAt(20, 7), 0x7F);
    // Title centred: (40 - 7) div 2 = 16 columns right of the corner.
    EXPECT_EQ(ScreenRowUtf8(7, 36, 42), " About ");
    EXPECT_EQ(AttrAt(36, 7), 0x7E);
    EXPECT_EQ(AttrAt(30, 10), 0x70);
    EXPECT_EQ(CharAt(30, 10), ' ');

    // Shadow: attribute only, characters kept; the row below from x1 + 2 and
    // two columns on the right from y1 + 1.
    for (int x = 22; x <= 61; ++x) {
        EXPECT_EQ(AttrAt(x, 18), 0x07) << x;
        EXPECT_EQ(CharAt(x, 18), before.cells[17][x - 1].ch);
    }
    for (int y = 8; y <= 17; ++y)
        EXPECT_EQ(AttrAt(61, y), 0x07) << y;
    // The shadow is offset from the window, so the cell just before its bottom row and the one
    // just above its right columns keep the background's 0x1F.
    EXPECT_EQ(AttrAt(21, 18), 0x1F);
    EXPECT_EQ(AttrAt(60, 7), 0x1F);

    // The inner area is the current window.
    EXPECT_EQ(Video.window.x1, 21);
    EXPECT_EQ(Video.window.y1, 8);
    EXPECT_EQ(Video.window.x2, 58);
    EXPECT_EQ(Video.window.y2, 16);

    EXPECT_FALSE(ShowWindow(w)) << "a shown window is not shown twice";
    EXPECT_EQ(HideTopWindow(), w);
    EXPECT_EQ(0, std::memcmp(before.cells, Video.cells, sizeof Video.cells));
    EXPECT_EQ(Video.window.x1, before.window.x1);
    EXPECT_FALSE(WindowIsShown(w));
}

TEST(WindowStack, NestedWindowsComeOffInReverseOrder) {
    FillPattern();
    VideoState start = Video;
    Window a = Make(10, 5, 50, 15, true);
    Window b = Make(30, 10, 70, 20, true);
    ASSERT_TRUE(ShowWindow(a));
    WriteInWindow("inside a", 1, 1, 0x70);
    // Taken with the text in place: the second window covers columns 30-50 of rows 10-15 of the
    // first, and hiding it must bring that part back.
    VideoState withA = Video;
    ASSERT_TRUE(ShowWindow(b));
    EXPECT_EQ(ShownWindowCount(), 2);
    EXPECT_EQ(HideTopWindow(), b);
    EXPECT_EQ(0, std::memcmp(withA.cells, Video.cells, sizeof Video.cells));
    EXPECT_EQ(HideTopWindow(), a);
    EXPECT_EQ(0, std::memcmp(start.cells, Video.cells, sizeof Video.cells));
    EXPECT_EQ(HideTopWindow(), nullptr);
}

TEST(WindowStack, NoShadowAtTheScreenEdgeAndExplodeEndsInTheSamePicture) {
    Window edge = Make(70, 20, 79, 25, true);
    ASSERT_TRUE(ShowWindow(edge));
    // Column 72 is x1 + 2, where a shadow row would begin.
    EXPECT_EQ(AttrAt(72, 25), 0x7F) << "bottom frame, no shadow row below row 25";
    HideTopWindow();

    Window plain = Make(10, 5, 50, 15, false);
    ASSERT_TRUE(ShowWindow(plain));
    VideoState flat = Video;
    HideTopWindow();
    // Set here and not through `Make`, which would turn exploding off again. The frame characters
    // and the missing shadow carry over from the `Make` call above.
    SetExplode(true, 10, false);
    Window exploding = nullptr;
    ASSERT_TRUE(CreateWindow(exploding, 10, 5, 50, 15, true, true, false, 0x70, 0x7F, 0x7E, ""));
    ResetVideo();
    ASSERT_TRUE(ShowWindow(exploding));
    EXPECT_EQ(0, std::memcmp(flat.cells, Video.cells, sizeof Video.cells));
    HideTopWindow();
    // After the hide, nothing of the growing frames may be left, so the screen must equal a newly
    // reset one.
    VideoState fresh = Video;
    ResetVideo();
    EXPECT_EQ(0, std::memcmp(fresh.cells, Video.cells, sizeof Video.cells));
}

TEST(TextOutput, WriteColouredSwitchesAttributesWithoutTakingCells) {
    const std::uint8_t attrs[4] = {0x70, 0x30, 0x1E, 0x4F};
    // A control byte n switches to attrs[n], and the same byte again goes back to attrs[0]: "ab"
    // is 0x70, "cd" 0x30, "e" 0x70 and "f" 0x4F. The literal is split because c, d, e and f are
    // hex digits and would be read as part of the escape before them.
    WriteColoured(std::string("ab\x01"
                              "cd\x01"
                              "e\x03"
                              "f"),
                  2, 3, attrs);
    EXPECT_EQ(ScreenRowUtf8(2, 3, 8), "abcdef");
    const std::uint8_t expect[] = {0x70, 0x70, 0x30, 0x30, 0x70, 0x4F};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(AttrAt(3 + i, 2), expect[i]) << i;
}
