#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/line_wrap.h"

namespace {

struct Body {
    std::string text;
    bool formFeed;
    bool operator==(const Body &o) const { return text == o.text && formFeed == o.formFeed; }
};
std::ostream &operator<<(std::ostream &os, const Body &b) {
    return os << '"' << b.text << '"' << (b.formFeed ? " FF" : "");
}

bool Collect(void *ctx, const char *text, std::size_t len, bool formFeed) {
    static_cast<std::vector<Body> *>(ctx)->push_back({std::string(text, len), formFeed});
    return true;
}

// The body lines of one line given in parts of `part` characters.
std::vector<Body> Wrap(LongLineRule rule, const std::string &line, std::size_t part,
                       unsigned long *longLines = nullptr) {
    std::vector<Body> out;
    LineWrap w;
    LineWrapInit(w, rule, Collect, &out);
    const auto *p = reinterpret_cast<const std::uint8_t *>(line.data());
    for (std::size_t i = 0; i < line.size(); i += part)
        LineWrapFeed(w, p + i, std::min(part, line.size() - i));
    LineWrapEnd(w);
    if (longLines) *longLines = w.longLines;
    return out;
}

std::string Word(char c, std::size_t n) {
    return std::string(n, c);
}

TEST(LineWrap, LongLinesWrapAtABlankAndLinesThatFitStayAsTheyAre) {
    const std::string w98 = Word('a', 98), w250 = Word('w', 250);
    struct Case {
        const char *what;
        std::string line;
        std::vector<Body> bodies;
    } cases[] = {
        {"an empty line", "", {{"", false}}},
        {"100 characters, trailing blanks kept",
         Word('x', 97) + "   ",
         {{Word('x', 97) + "   ", false}}},
        {"the longest prefix followed by a blank",
         w98 + " bb cc",
         {{w98, false}, {"bb cc", false}}},
        {"a prefix of exactly 100 before a blank",
         Word('y', 100) + "   z",
         {{Word('y', 100), false}, {"z", false}}},
        {"blanks at the break go, on both sides",
         "ab" + std::string(97, ' ') + "  next",
         {{"ab", false}, {"next", false}}},
        {"a 250-character word is cut hard",
         "go " + w250 + " end",
         {{"go", false},
          {Word('w', 100), false},
          {Word('w', 100), false},
          {Word('w', 50) + " end", false}}},
        {"the indent stays on the first piece only",
         "    " + Word('i', 60) + " " + Word('j', 60),
         {{"    " + Word('i', 60), false}, {Word('j', 60), false}}},
        {"an indented long word is cut, not left as an empty line",
         "  " + w250,
         {{"  " + Word('w', 98), false}, {Word('w', 100), false}, {Word('w', 52), false}}},
        {"tab stops count the whole line",
         Word('t', 99) + " \tx",
         {{Word('t', 99), false}, {"x", false}}},
        {"a form feed ends the page after its piece",
         Word('f', 60) + "\f" + Word('g', 30) + " " + Word('h', 30),
         {{Word('f', 60) + Word('g', 30), true}, {Word('h', 30), false}}},
        {"a form feed after the break goes with the next piece",
         Word('f', 95) + " " + Word('g', 3) + "\f" + Word('h', 10),
         {{Word('f', 95), false}, {Word('g', 3) + Word('h', 10), true}}},
        {"each piece loses its own first form feed",
         "\fstays " + Word('l', 90) + "\f" + Word('m', 20),
         {{"stays", true}, {Word('l', 90) + Word('m', 10), true}, {Word('m', 10), false}}},
        {"a form feed right after a hard cut is the next piece's",
         "\f" + Word('k', 100) + "\f  n",
         {{Word('k', 100), true}, {"n", true}}},
        {"only the first form feed of a piece goes", "a\fb\fc", {{"ab\fc", true}}},
        {"a line that ends in blanks past 100 gives no empty piece",
         Word('e', 100) + "    ",
         {{Word('e', 100), false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t part : {std::size_t{1}, std::size_t{7}, std::size_t{4096}})
            EXPECT_EQ(Wrap(LongLineRule::Wrap, c.line, part), c.bodies) << "parts of " << part;
    }
}

TEST(LineWrap, TheCutRuleReads255AndKeeps100) {
    struct Case {
        const char *what;
        std::string line;
        Body body;
        unsigned long cut;
    } cases[] = {
        {"fits", "a\tb", {"a       b", false}, 0},
        {"101 characters lose one", Word('c', 101), {Word('c', 100), false}, 1},
        {"a form feed within the first 100 goes",
         Word('c', 50) + "\f" + Word('d', 60),
         {Word('c', 50) + Word('d', 49), true},
         1},
        {"a form feed past the 255th is never read",
         Word('c', 255) + "\f",
         {Word('c', 100), false},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned long cut = 0;
        EXPECT_EQ(Wrap(LongLineRule::Cut, c.line, 3, &cut), std::vector<Body>{c.body});
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(LineWrap, CountsTheLinesThatDidNotFit) {
    std::vector<Body> out;
    LineWrap w;
    LineWrapInit(w, LongLineRule::Wrap, Collect, &out);
    const std::string lines[] = {"short", Word('a', 150), Word('b', 101) + " ", "x y",
                                 Word('c', 400)};
    for (const std::string &l : lines) {
        LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(l.data()), l.size());
        LineWrapEnd(w);
    }
    EXPECT_EQ(w.longLines, 3u) << "the 150, the 101 and the 400";
    EXPECT_EQ(out.size(), 1u + 2 + 2 + 1 + 4);
}

bool StopAfterTwo(void *ctx, const char *, std::size_t, bool) {
    return ++*static_cast<int *>(ctx) < 2;
}

TEST(LineWrap, ASinkThatStopsEndsTheLine) {
    int given = 0;
    LineWrap w;
    LineWrapInit(w, LongLineRule::Wrap, StopAfterTwo, &given);
    const std::string line = Word('z', 1000);
    EXPECT_FALSE(LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(line.data()), line.size()));
    EXPECT_FALSE(LineWrapEnd(w));
    EXPECT_EQ(given, 2);
}

} // namespace

namespace {

// Beside a left margin the wrap rule breaks at the width left; the cut rule
// keeps its 100 characters whatever the width.
TEST(LineWrap, AWidthBesideTheMarginWrapsThereAndTheCutRuleIgnoresIt) {
    const std::string line = Word('a', 85) + " " + Word('b', 10) + " " + Word('c', 3);
    struct Case {
        LongLineRule rule;
        std::size_t width;
        std::vector<Body> body;
    } cases[] = {
        {LongLineRule::Wrap, 90, {{Word('a', 85), false}, {Word('b', 10) + " ccc", false}}},
        {LongLineRule::Wrap, 100, {{line, false}}},
        {LongLineRule::Wrap, 0, {{"a", false}, {"a", false}}}, // no room: one a line, never none
        {LongLineRule::Cut, 90, {{line, false}}},
    };
    for (const Case &c : cases) {
        std::vector<Body> out;
        LineWrap w;
        LineWrapInit(w, c.rule, Collect, &out, c.width);
        const std::string fed = c.width == 0 ? "aa" : line;
        LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(fed.data()), fed.size());
        LineWrapEnd(w);
        EXPECT_EQ(out, c.body) << "width " << c.width;
    }
}

} // namespace
