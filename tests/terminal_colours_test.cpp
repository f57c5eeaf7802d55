#include <gtest/gtest.h>

#include <cstring>

#include "ui/terminal/colours.h"
#include "ui/terminal/device_attributes.h"

namespace {

TEST(TerminalColours, ModeFollowsWhatTheTerminalCanDo) {
    struct Case {
        TerminalColourCaps caps; // colours, can change, has colours, direct, palette works
        ColourMode mode;
    } cases[] = {
        {{0, false, false, false, false}, ColourMode::None},
        {{8, false, false, false, false}, ColourMode::None}, // colours but no setaf
        {{8, false, true, false, false}, ColourMode::Eight}, // xterm, TERM=linux
        {{16, false, true, false, false}, ColourMode::Sixteen},
        {{256, false, true, false, false}, ColourMode::Palette256}, // tmux-256color
        {{256, true, true, false, true}, ColourMode::Redefined16},  // xterm-256color in xterm
        {{256, true, true, false, false}, ColourMode::Palette256},  // one that ignores the palette
        {{16, true, true, false, false}, ColourMode::Sixteen},      // the same with 16 colours
        {{256, true, true, true, true}, ColourMode::Direct},        // COLORTERM=truecolor wins
        {{0x1000000, false, true, false, false}, ColourMode::Direct}, // xterm-direct
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseColourMode(c.caps), c.mode)
            << c.caps.colours << " " << c.caps.canChange << c.caps.hasColours << c.caps.direct
            << c.caps.paletteWorks;
    EXPECT_TRUE(ColourTermSaysDirect("truecolor"));
    EXPECT_TRUE(ColourTermSaysDirect("24bit"));
    EXPECT_FALSE(ColourTermSaysDirect(nullptr));
    EXPECT_FALSE(ColourTermSaysDirect("yes"));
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

TEST(TerminalColours, PaletteReplyIsFoundAndScaled) {
    struct Case {
        std::string bytes;
        bool found;
        std::size_t at, length;
        int index;
        std::uint32_t rgb;
    } cases[] = {
        {"\x1b]4;3;rgb:aaaa/5555/0000\x1b\\", true, 0, 26, 3, 0xAA5500}, // xterm, ended by ST
        {"\x1b]4;3;rgb:aa/55/00\a", true, 0, 19, 3, 0xAA5500},           // two digits, BEL
        {"x\x1b]4;11;rgb:f/0/8\a", true, 1, 17, 11, 0xFF0088},           // one digit each
        {"\x1b]4;3;rgb:AAAA/5555/0000\a", true, 0, 25, 3, 0xAA5500},     // upper case
        {"\x1b]4;3;rgb:aaaa/5555/00", false, 0, 0, 0, 0},                // not complete yet
        {"\x1b]4;3;?\a", false, 0, 0, 0, 0},                             // the question echoed
        {"\x1b]4;;rgb:aa/55/00\a", false, 0, 0, 0, 0},                   // no index
        {"\x1b]4;3;rgb:aa/55\a\x1b]4;3;rgb:1/2/3\a", true, 16, 16, 3,
         0x112233}, // broken, then good
    };
    for (const Case &c : cases) {
        PaletteReply r{99, 99, 99, 99};
        ASSERT_EQ(FindPaletteReply(c.bytes, r), c.found) << c.bytes.substr(1);
        if (!c.found) continue;
        EXPECT_EQ(r.at, c.at) << c.bytes.substr(1);
        EXPECT_EQ(r.length, c.length) << c.bytes.substr(1);
        EXPECT_EQ(r.index, c.index) << c.bytes.substr(1);
        EXPECT_EQ(r.rgb, c.rgb) << c.bytes.substr(1);
    }
}

TEST(PaletteReply, AnswersThatCannotBeReadAreNoKeys) {
    // tmux answers without the index; what is left after the answers is keys.
    struct Case {
        std::string bytes, keys;
    } cases[] = {
        {"\x1b]4;rgb:aaaa/5555/0000\x1b\\", ""},
        {"a\x1b]4;3;rgb:aa/55/00\ab", "ab"},
        {"\x1b]4;;?\a\x1b]4;rgb:1/2/3\x1b\\x", "x"},
        {"k\x1b]4;rgb:aa/55", "k\x1b]4;rgb:aa/55"}, // not complete yet
    };
    for (Case c : cases) {
        DropPaletteReplies(c.bytes);
        EXPECT_EQ(c.bytes, c.keys);
    }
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

// A late answer read as keys may be cut anywhere between reads: it is
// found however it is cut, and only once it is whole.
TEST(DeviceAttributes, ALateAnswerIsFoundAcrossReads) {
    const std::string keysAndAnswer = "ab\x1b[A\x1b[?62;4;22c";
    for (std::size_t cut = 1; cut < keysAndAnswer.size(); ++cut) {
        std::string carried;
        EXPECT_FALSE(DeviceAttributesReplyEnds(carried, keysAndAnswer.data(), cut)) << cut;
        EXPECT_TRUE(DeviceAttributesReplyEnds(carried, keysAndAnswer.data() + cut,
                                              keysAndAnswer.size() - cut))
            << cut;
        EXPECT_TRUE(carried.empty());
    }
    std::string carried;
    for (const char *read : {"\x1b[", "?6", "2;", "4c"})
        if (DeviceAttributesReplyEnds(carried, read, std::strlen(read))) carried = "found";
    EXPECT_EQ(carried, "found") << "a byte a read";
    // A key between the pieces breaks the answer; a long run of keys after an
    // Esc keeps nothing of them.
    carried.clear();
    for (const char *read : {"\x1b[?62", "x", ";4c"})
        EXPECT_FALSE(DeviceAttributesReplyEnds(carried, read, std::strlen(read))) << read;
    const std::string keys = "\x1b" + std::string(1000, 'k');
    EXPECT_FALSE(DeviceAttributesReplyEnds(carried, keys.data(), keys.size()));
    EXPECT_TRUE(carried.empty());
}

} // namespace
