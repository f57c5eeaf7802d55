#include <gtest/gtest.h>

#include <set>

#include "ui/terminal/colours.h"
#include "ui/terminal/device_attributes.h"

namespace {

TEST(TerminalColours, ModeFollowsWhatTheTerminalCanDo) {
    struct Case {
        TerminalColourCaps caps;
        ColourMode mode;
    } cases[] = {
        {{0, 0, false, false}, ColourMode::None},
        {{8, 64, false, true}, ColourMode::Eight},             // xterm
        {{8, 0, false, true}, ColourMode::None},               // colours but no pairs
        {{16, 256, false, true}, ColourMode::Sixteen},         // xterm-16color
        {{256, 65536, false, true}, ColourMode::Palette256},   // tmux-256color
        {{256, 65536, true, true}, ColourMode::Redefined16},   // xterm-256color
        {{16, 64, true, true}, ColourMode::Eight},             // too few pairs for 16 x 8
        {{0x1000000, 65536, false, true}, ColourMode::Direct}, // xterm-direct
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseColourMode(c.caps), c.mode) << c.caps.colours << " " << c.caps.pairs;
}

TEST(TerminalColours, VgaColoursAndTheirNearestInThe256Palette) {
    EXPECT_EQ(VgaRgb(6), 0xAA5500u); // brown, not dark yellow
    EXPECT_EQ(VgaRgb(14), 0xFFFF55u);
    const int nearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
    for (int d = 0; d < 16; ++d)
        EXPECT_EQ(NearestXterm256(VgaRgb(d)), nearest[d]) << d;
    EXPECT_EQ(TerminalColour(ColourMode::Direct, 6), 0xAA5500);
    EXPECT_EQ(TerminalColour(ColourMode::Palette256, 1), 19);
}

TEST(TerminalColours, DosOrderBecomesAnsiOrder) {
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int d = 0; d < 16; ++d) {
        EXPECT_EQ(AnsiForDos(d), ansi[d]) << d;
        EXPECT_EQ(TerminalColour(ColourMode::Sixteen, d), ansi[d]);
        EXPECT_EQ(TerminalColour(ColourMode::Eight, d), ansi[d & 7]);
    }
}

TEST(TerminalColours, EveryCombinationHasItsOwnPairWithinRange) {
    for (ColourMode mode : {ColourMode::Eight, ColourMode::Sixteen, ColourMode::Palette256,
                            ColourMode::Redefined16, ColourMode::Direct}) {
        std::set<int> used;
        const int fgCount = mode == ColourMode::Eight ? 8 : 16;
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < fgCount; ++fg) {
                const int pair = PairFor(mode, fg, bg);
                EXPECT_GE(pair, mode == ColourMode::Eight ? 0 : 1);
                EXPECT_LT(pair, PairsNeeded(mode));
                used.insert(pair);
            }
        }
        EXPECT_EQ(static_cast<int>(used.size()), fgCount * 8);
    }
    // Bright foregrounds share the pair of their base colour on 8 colours.
    EXPECT_EQ(PairFor(ColourMode::Eight, 15, 1), PairFor(ColourMode::Eight, 7, 1));
}

TEST(DeviceAttributes, FindsTheAnswerAndAttributeFour) {
    struct Case {
        std::string bytes;
        bool found;
        std::size_t at, length;
        bool sixel;
    } cases[] = {
        {"\x1b[?62;4;22c", true, 0, 11, true},
        {"\x1b[?64;1;2;6;9;15;18;21;22c", true, 0, 26, false},
        {"\x1b[?1;2c", true, 0, 7, false},
        {"\x1b[?4c", true, 0, 5, false},            // class 4 alone is no attribute
        {"\x1b[?62;44;4c", true, 0, 11, true},      // 44 is not 4; the last one is
        {"ab\x1b[?62;4cx", true, 2, 8, true},       // keys around the answer
        {"\x1b[?62;4", false, 0, 0, false},         // not complete yet
        {"\x1b[A\x1b[?6c", true, 3, 5, false},      // after an arrow key
        {"\x1b[?62;x\x1b[?1;4c", true, 7, 7, true}, // a broken one, then a good one
        {"\x1b[62;4c", false, 0, 0, false},         // secondary form without '?'
    };
    for (const Case &c : cases) {
        DeviceAttributesReply r{99, 99, false};
        ASSERT_EQ(FindDeviceAttributesReply(c.bytes, r), c.found) << c.bytes.substr(1);
        if (!c.found) continue;
        EXPECT_EQ(r.at, c.at) << c.bytes.substr(1);
        EXPECT_EQ(r.length, c.length) << c.bytes.substr(1);
        EXPECT_EQ(r.sixel, c.sixel) << c.bytes.substr(1);
    }
}

} // namespace
