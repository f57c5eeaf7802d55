// The block form of the UTF-8 decoder takes short ways through ASCII and the
// two-byte forms; it must decide every input exactly as the byte-at-a-time
// form does, wherever the blocks are cut.
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace {

// Characters as themselves, each dropped piece as '!', a cut character at
// the end as '~'.
std::string ByteAtATime(const std::string &in) {
    Utf8Decoder d{};
    std::string events;
    for (std::size_t i = 0; i < in.size();) {
        char32_t cp;
        switch (Utf8Feed(d, static_cast<std::uint8_t>(in[i]), cp)) {
        case Utf8Step::More:
            ++i;
            break;
        case Utf8Step::Char:
            AppendUtf8(events, cp);
            ++i;
            break;
        case Utf8Step::Dropped:
            events += '!';
            ++i;
            break;
        case Utf8Step::Broken:
            events += '!';
            break;
        }
    }
    if (Utf8InCharacter(d)) events += '~';
    return events;
}

std::string InTwoBlocks(const std::string &in, std::size_t cut) {
    Utf8Decoder d{};
    std::string events;
    const auto *p = reinterpret_cast<const std::uint8_t *>(in.data());
    auto put = [&](char32_t cp) { AppendUtf8(events, cp); };
    auto drop = [&] { events += '!'; };
    Utf8FeedBlock(d, p, cut, put, drop);
    Utf8FeedBlock(d, p + cut, in.size() - cut, put, drop);
    if (Utf8InCharacter(d)) events += '~';
    return events;
}

TEST(Utf8, TheBlockFormDecidesAsTheByteFormWhereverCut) {
    // Every kind of byte at the edges of the ranges that matter.
    const std::string bytes = "A\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xD0\xDF\xE0\xE2\xED\xEF"
                              "\xF0\xF4\xF5\xFF";
    std::string in;
    for (char a : bytes)
        for (char b : bytes)
            for (char c : bytes)
                for (char e : {'\x80', '\xBF', 'z'}) {
                    in.assign({a, b, c, e});
                    const std::string want = ByteAtATime(in);
                    for (std::size_t cut = 0; cut <= in.size(); ++cut)
                        ASSERT_EQ(InTwoBlocks(in, cut), want)
                            << std::hex << +static_cast<std::uint8_t>(a) << ' '
                            << +static_cast<std::uint8_t>(b) << ' ' << +static_cast<std::uint8_t>(c)
                            << " cut " << cut;
                }
}

TEST(Utf8, WellFormedOnlyWhenNothingIsDropped) {
    struct Case {
        std::string in;
        bool whole, ok, multi;
    } cases[] = {
        {"plain", true, true, false},
        {"\xD0\x96\xE2\x80\x94\xF0\x9F\x98\x80", true, true, true},
        {"ok\xE2\x80", false, true, false}, // a block cut inside a character
        {"ok\xE2\x80", true, false, false}, // the whole text cut there
        {"\xED\xA0\x80", false, false, false},
        {"\xC0\xAF", false, false, false},
    };
    for (const Case &c : cases) {
        bool multi = false;
        EXPECT_EQ(Utf8WellFormed(reinterpret_cast<const std::uint8_t *>(c.in.data()), c.in.size(),
                                 c.whole, multi),
                  c.ok)
            << &c - cases;
        if (c.ok) {
            EXPECT_EQ(multi, c.multi) << &c - cases;
        }
    }
}

} // namespace
