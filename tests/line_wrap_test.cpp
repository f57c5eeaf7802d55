#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"
#include "document/line_wrap.h"

namespace {

// One call of the sink. Equality and printing are there for EXPECT_EQ, which compares whole
// vectors of these and prints both sides when they differ.
struct Body {
    std::string text;
    bool formFeed;
    bool operator==(const Body &o) const { return text == o.text && formFeed == o.formFeed; }
};
std::ostream &operator<<(std::ostream &os, const Body &b) {
    return os << '"' << b.text << '"' << (b.formFeed ? " FF" : "");
}

bool Collect(void *ctx, const BodyLine &b) {
    static_cast<std::vector<Body> *>(ctx)->push_back({std::string(b.text, b.len), b.formFeed});
    return true;
}

// The body lines of one line given in parts of `part` characters.
std::vector<Body> Wrap(LongLineRule rule, const std::string &line, std::size_t part,
                       unsigned long *longLines = nullptr) {
    std::vector<Body> out;
    LineWrap w;
    LineWrapInit(w, rule, Collect, &out);
    const auto *p = reinterpret_cast<const std::uint8_t *>(line.data());
    // The last part may be shorter than the others. An empty line makes no feed call at all, so
    // its single empty body comes from LineWrapEnd. A part of 0 would never advance the loop.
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
        // A second one is a control code, which no printer may be given.
        {"only the first form feed of a piece goes", "a\fb\fc", {{"ab?c", true}}},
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

// Under this rule a line gives one body only. The cut to 100 comes before the form feed is taken
// out: 50 letters, the form feed and 49 more make 100, so 99 letters remain. A tab moves to the
// next multiple of eight, which puts the b of "a\tb" in column 9.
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
    // In order: "short" whole, 100 and 50, 100 and 1, "x y" whole, and four pieces of 100.
    EXPECT_EQ(out.size(), 1u + 2 + 2 + 1 + 4);
}

bool StopAfterTwo(void *ctx, const BodyLine &) {
    return ++*static_cast<int *>(ctx) < 2;
}

// The 1000 letters would make ten pieces. Once the sink has refused, the feed reports false, and
// the end reports false too without calling the sink again, so the count stays at 2.
TEST(LineWrap, ASinkThatStopsEndsTheLine) {
    int given = 0;
    LineWrap w;
    LineWrapInit(w, LongLineRule::Wrap, StopAfterTwo, &given);
    const std::string line = Word('z', 1000);
    EXPECT_FALSE(LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(line.data()), line.size()));
    EXPECT_FALSE(LineWrapEnd(w));
    EXPECT_EQ(given, 2);
}

// A body line in both its forms, the Unicode one as UTF-8 whether it was
// kept or is the CP866 one's reading, and what its CP866 form counts.
struct Both {
    std::string cp866, unicode;
    unsigned noPlace = 0, controls = 0;
    bool operator==(const Both &o) const {
        return cp866 == o.cp866 && unicode == o.unicode && noPlace == o.noPlace &&
               controls == o.controls;
    }
};
std::ostream &operator<<(std::ostream &os, const Both &b) {
    return os << '"' << Cp866ToUtf8(b.cp866) << "\" / \"" << b.unicode << "\" ?" << b.noPlace
              << " ^" << b.controls;
}

bool CollectBoth(void *ctx, const BodyLine &b) {
    Both both{std::string(b.text, b.len), "", b.marks.noPlace, b.marks.controls};
    both.unicode = b.utf8 ? std::string(b.utf8, b.utf8Len) : Cp866ToUtf8(both.cp866);
    static_cast<std::vector<Both> *>(ctx)->push_back(both);
    return true;
}

// The body lines of one UTF-8 line given in parts of `part` bytes (which cut
// its characters anywhere).
std::vector<Both> WrapUtf8(const std::string &line, std::size_t part, bool stripAnsi = false,
                           LongLineRule rule = LongLineRule::Wrap) {
    std::vector<Both> out;
    LineWrap w;
    LineWrapInit(w, rule, CollectBoth, &out, stripAnsi);
    const auto *p = reinterpret_cast<const std::uint8_t *>(line.data());
    for (std::size_t i = 0; i < line.size(); i += part)
        LineWrapFeed(w, p + i, std::min(part, line.size() - i), TextForm::Utf8);
    LineWrapEnd(w);
    return out;
}

std::string Times(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Both forms of every body line, measured in columns: a wide character takes
// two ('?' and a blank in CP866), a combining mark none, a stand-in as many
// as its CP866 bytes; wide text breaks between its characters, but not
// before closing punctuation.
TEST(LineWrap, WideTextMarksAndStandInsInBothForms) {
    const std::string han = "漢", q = "? ";
    struct Case {
        const char *what;
        std::string line;
        std::vector<Both> bodies;
    } cases[] = {
        {"60 ideographs: 50 to a line",
         Times(han, 60),
         {{Times(q, 49) + "?", Times(han, 50), 50, 0}, {Times(q, 9) + "?", Times(han, 10), 10, 0}}},
        {"no line starts with a closing mark",
         Times(han, 50) + "。" + han,
         {{Times(q, 48) + "?", Times(han, 49), 49, 0}, {"? ? ?", han + "。" + han, 3, 0}}},
        {"narrow letters and wide ones break between each other",
         Times("a", 98) + "x漢字",
         {{Times("a", 98) + "x", Times("a", 98) + "x", 0, 0}, {"? ?", "漢字", 2, 0}}},
        {"100 letters with their marks apart fill one line",
         Times("e\u0301", 100),
         {{Times("e", 100), Times("e\u0301", 100), 0, 0}}},
        {"a mark that makes a CP866 letter",
         "и\u0306 е\u0308",
         {{"й ё"_cp, "и\u0306 е\u0308", 0, 0}}},
        {"stand-ins, and the one character CP866 lacks",
         "⟨x⟩ µs обʼєкт ❤️",
         {{"<x> us об'єкт ?"_cp, "⟨x⟩ µs обʼєкт ❤️", 1, 0}}},
        {"an emoji with its skin tone is one wide character",
         "a👍🏽b",
         {{"a? b", "a👍🏽b", 1, 0}}},
        {"a no-break space holds its words together",
         Times("a", 95) + " b\u00A0cdef",
         {{Times("a", 95), Times("a", 95), 0, 0}, {"b cdef", "b\u00A0cdef", 0, 0}}},
        {"control codes: '?' to print, their pictures to show",
         "a\a\bz\x7F",
         {{"a??z?", "a•◘z⌂", 0, 3}}},
        {"bytes that fit no character", "a\xC0z\x80", {{"a?z?", "a\uFFFDz\uFFFD", 2, 0}}},
        {"a plain line keeps no Unicode form of its own",
         "Привет, мир",
         {{"Привет, мир"_cp, "Привет, мир", 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t part : {std::size_t{1}, std::size_t{5}, std::size_t{4096}})
            EXPECT_EQ(WrapUtf8(c.line, part), c.bodies) << "parts of " << part;
    }
    // The cut rule keeps the first 100 columns, and none of what follows:
    // neither the marks of a letter cut off nor a narrower character after
    // a wide one that did not fit.
    EXPECT_EQ(WrapUtf8(Times("e\u0301", 101) + "x", 7, false, LongLineRule::Cut),
              (std::vector<Both>{{Times("e", 100), Times("e\u0301", 100), 0, 0}}));
    EXPECT_EQ(WrapUtf8(Times("a", 99) + "漢b", 7, false, LongLineRule::Cut),
              (std::vector<Both>{{Times("a", 99), Times("a", 99), 0, 0}}));
}

// ANSI colours are shown as they are written, ESC as its picture and '?';
// or, when they are to go, each sequence goes whole, and only that.
TEST(LineWrap, EscapeSequencesAreShownOrGoWhole) {
    const std::string coloured = "\x1B[1;32mok\x1B[0m \x1B[K!";
    struct Case {
        std::string line;
        bool strip;
        Both body;
    } cases[] = {
        {coloured, false, {"?[1;32mok?[0m ?[K!", "←[1;32mok←[0m ←[K!", 0, 3}},
        {coloured, true, {"ok !", "ok !", 0, 0}},
        // What is not a whole sequence stays text: one cut by the line's end, a bare ESC.
        {"a\x1B[12", true, {"a?[12", "a←[12", 0, 1}},
        {"\x1B"
         "x\x1B",
         true,
         {"?x?", "←x←", 0, 2}},
    };
    for (const Case &c : cases)
        for (std::size_t part : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
            EXPECT_EQ(WrapUtf8(c.line, part, c.strip), std::vector<Both>{c.body})
                << c.line << " parts of " << part;
}

// A CP866 text that holds no control code keeps no Unicode form: its bytes are
// both forms.
TEST(LineWrap, ACp866TextIsItsOwnUnicodeForm) {
    std::vector<const char *> seen;
    LineWrap w;
    LineWrapInit(
        w, LongLineRule::Wrap,
        [](void *ctx, const BodyLine &b) {
            static_cast<std::vector<const char *> *>(ctx)->push_back(b.utf8);
            return true;
        },
        &seen);
    const std::string line = "Глава ╔═╗ "_cp + Word('x', 120);
    LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(line.data()), line.size());
    LineWrapEnd(w);
    EXPECT_EQ(seen, (std::vector<const char *>{nullptr, nullptr, nullptr}));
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
        LineWrapInit(w, c.rule, Collect, &out, false, c.width);
        const std::string fed = c.width == 0 ? "aa" : line;
        LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(fed.data()), fed.size());
        LineWrapEnd(w);
        EXPECT_EQ(out, c.body) << "width " << c.width;
    }
}

} // namespace

namespace {

// Everything a body line tells, the Unicode form as given (none: "-").
std::string Told(const BodyLine &b) {
    return std::string(b.text, b.len) + " | " +
           (b.utf8 ? std::string(b.utf8, b.utf8Len) : std::string("-")) + " | " +
           std::to_string(b.marks.noPlace) + "?" + std::to_string(b.marks.controls) +
           (b.formFeed ? " FF" : "");
}

bool CollectTold(void *ctx, const BodyLine &b) {
    static_cast<std::vector<std::string> *>(ctx)->push_back(Told(b));
    return true;
}

// Mixed lines made from pieces at random (a fixed seed), each wrapped whole
// and in parts: whole lines take the ways of runs (of ideographs and kana,
// of ASCII and Cyrillic letters), a byte at a time every character is worked
// out alone. Both give the same body lines, at any width.
TEST(LineWrap, RunsWrapAsTheirCharactersOneByOne) {
    const std::string pieces[] = {
        "漢字文本",
        "かなカナ",
        "。",
        "、",
        "）",
        "（",
        "「",
        "」",
        "ぁ",
        "ー",
        "（漢）。",
        "漢",
        "\u0301",
        "\u3099",
        "\t",
        "\x1B[31m",
        "\a",
        "\f",
        "\u00A0",
        " ",
        "word",
        "слово",
        "❤️",
        "👍",
        "\u3000",
        "ｱ",
        "Ａ",
        "\xE4\xB8",
        "\x80",
        // Marks that take no column, enough for the Unicode form to run out of bytes.
        Times("\u0301", 150),
    };
    std::uint32_t seed = 1;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int line = 0; line < 400; ++line) {
        std::string text;
        const unsigned count = next() % 60;
        for (unsigned k = 0; k < count; ++k) {
            // Mostly ideographs, in runs longer than any line now and then.
            const unsigned r = next() % 40;
            text += r < 14   ? pieces[0]
                    : r < 16 ? Times(pieces[0], 15)
                             : pieces[next() % std::size(pieces)];
        }
        for (std::size_t width :
             {std::size_t{100}, std::size_t{37}, std::size_t{4}, std::size_t{1}})
            for (bool strip : {false, true}) {
                std::vector<std::string> told[3];
                const std::size_t parts[] = {1, 5, 8192};
                for (int way = 0; way < 3; ++way) {
                    LineWrap w;
                    LineWrapInit(w, LongLineRule::Wrap, CollectTold, &told[way], strip, width);
                    const auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
                    for (std::size_t i = 0; i < text.size(); i += parts[way])
                        LineWrapFeed(w, p + i, std::min(parts[way], text.size() - i),
                                     TextForm::Utf8);
                    LineWrapEnd(w);
                }
                ASSERT_EQ(told[1], told[0]) << text << " width " << width << " strip " << strip;
                ASSERT_EQ(told[2], told[0]) << text << " width " << width << " strip " << strip;
            }
    }
}

} // namespace
