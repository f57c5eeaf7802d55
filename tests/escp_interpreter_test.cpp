/*
 * Feeds ESC/P byte streams to the interpreter and checks where each character lands on which
 * sheet. A table pairs streams with the expected layout written as text, and the same table is run
 * once with whole streams and once byte by byte. The other tests drive the interpreter by hand:
 * EscpInit gets a callback that appends finished sheets to a vector, options are set next, then
 * come EscpFeed and EscpFinish, and only after that is the vector complete. They cover the edges
 * of carriage and paper, the end of a stream and random input.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/escp/escp_interpreter.h"

namespace {

// A sheet as text: each run as "x,y,pitch,attributes:'characters'", x counted
// from the carriage's column 0 so the figures read as printer units; sheets
// separated by " / ".
std::string Describe(const std::vector<EscpSheet> &sheets) {
    // No sheets at all give an empty string, while a sheet without runs gives "(blank)", so a lost
    // blank page cannot pass unseen.
    std::string out;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        if (s) out += " / ";
        bool first = true;
        for (const EscpRun &r : sheets[s].runs) {
            if (!first) out += ' ';
            first = false;
            out += std::to_string(r.x - EscpPaperOffset) + "," + std::to_string(r.y) + "," +
                   std::to_string(r.pitch) + "," + std::to_string(r.attributes) + ":'" +
                   sheets[s].text.substr(r.start, r.length) + "'";
        }
        if (first) out += "(blank)";
    }
    return out;
}

std::string Describe(const std::string &stream) {
    return Describe(EscpLayout(stream));
}

// A hex escape in a literal swallows each hex digit after it, so "\x1bA" would be one oversized
// character. Joining E with the next piece, or splitting the literal, keeps the bytes apart.
const std::string E = "\x1b";
// Built by count because a string made from the literal "\0" would stop at the NUL and be empty.
const std::string Z(1, '\0');

struct Case {
    const char *what;
    std::string stream;
    std::string sheets;
};

// Attribute figures: 1 bold, 2 italic, 4 underline, 8 double width.
const std::vector<Case> &Cases() {
    // The figures are 1/720 inch across and 1/216 inch down: 10 cpi is a pitch of 72, and a 1/6
    // inch line is 36. ESC A counts in 1/72 inch, so ESC A 5 feeds 15 units, while ESC 3 7 feeds
    // 7. The table is built at the first call and shared by the tests that walk it.
    static const std::vector<Case> cases = {
        {"pica at power-on, 1/6 inch lines", "AB\r\nC", "0,0,72,0:'AB' 0,36,72,0:'C'"},
        {"a sheet side of our stream", E + "A\x08\x0f\r\nab\r\nc\x12\x0c",
         "0,24,42,0:'ab' 0,48,42,0:'c'"},
        {"pitch switches inside a line",
         "\x0f"
         "a\x12"
         "b" +
             E +
             "M"
             "c" +
             E +
             "P"
             "d" +
             E +
             "Md\x0f"
             "e",
         "0,0,42,0:'a' 42,0,72,0:'b' 114,0,60,0:'c' 174,0,72,0:'d' 246,0,60,0:'d' 306,0,36,0:'e'"},
        {"line spacing: ESC A, ESC 0, ESC 1, ESC 2, ESC 3",
         E +
             "A\x05"
             "a\n" +
             E + "0b\n" + E + "1c\n" + E + "2d\n" + E +
             "3\x07"
             "e\nf",
         "0,0,72,0:'a' 0,15,72,0:'b' 0,42,72,0:'c' 0,63,72,0:'d' 0,99,72,0:'e' 0,106,72,0:'f'"},
        {"ESC A above 85 is refused",
         E + "A\x56"
             "a\nb",
         "0,0,72,0:'a' 0,36,72,0:'b'"},
        {"LF returns the carriage; ESC J feeds without returning",
         "ab\nc" + E +
             "J\x0a"
             "d",
         "0,0,72,0:'ab' 0,36,72,0:'c' 72,46,72,0:'d'"},
        {"ESC j feeds backwards, never above the top",
         "a\n" + E +
             "j\x64"
             "b",
         "0,0,72,0:'a' 0,0,72,0:'b'"},
        {"underline spans the blanks between ESC - 1 and ESC - 0",
         E +
             "-\x01"
             "a  b" +
             E + "-" + Z + " c",
         "0,0,72,4:'a  b' 288,0,72,0:' c'"},
        {"underline also by the digits; other values leave it as it is",
         E + "-1a" + E +
             "-\x05"
             "b" +
             E + "-0c",
         "0,0,72,4:'ab' 144,0,72,0:'c'"},
        {"bold, italic, double width",
         E + "Ea" + E + "F" + E + "4b" + E + "5" + E + "W1c" + E + "W0d" + E + "Ge" + E + "Hf",
         "0,0,72,1:'a' 72,0,72,2:'b' 144,0,144,8:'c' 288,0,72,0:'d' 360,0,72,1:'e' 432,0,72,0:'f'"},
        {"SO doubles one line; LF ends it, DC4 too",
         "\x0e"
         "a\nb\x0e"
         "c\x14"
         "d" +
             E +
             "\x0e"
             "e\x0f"
             "f",
         "0,0,144,8:'a' 0,36,72,0:'b' 72,36,144,8:'c' 216,36,72,0:'d' 288,36,144,8:'e' "
         "432,36,84,8:'f'"},
        {"ESC ! selects the modes together",
         E +
             "!\xe8"
             "a" +
             E + "!" + Z + "b",
         "0,0,144,15:'a' 144,0,72,0:'b'"},
        {"ESC @ resets the mode, not the paper",
         E + "3\x10\x0f" + E +
             "-\x01"
             "a\n" +
             E + "@b\nc",
         "0,0,42,4:'a' 0,16,72,0:'b' 0,52,72,0:'c'"},
        {"FF ejects; an FF on a fresh sheet ejects a blank one",
         "a\x0c\x0c"
         "b",
         "0,0,72,0:'a' / (blank) / 0,0,72,0:'b'"},
        {"FF returns the carriage and ends one-line double width",
         "\x0e"
         "a\x0c"
         "b",
         "0,0,144,8:'a' / 0,0,72,0:'b'"},
        {"BS backs one character; overprinting stays; never left of the margin", "a\b_\b\b\b\bc",
         "0,0,72,0:'a' 0,0,72,0:'_' 0,0,72,0:'c'"},
        {"HT goes to the next stop of 8 columns; ESC D sets stops",
         "a\tb\n" + E + "D\x03\x05" + Z + "\tc\td\te",
         "0,0,72,0:'a' 576,0,72,0:'b' 216,36,72,0:'c' 360,36,72,0:'de'"},
        {"ESC $ and ESC \\ move the carriage; moves off the carriage are refused",
         "a" + E + "$\x0a" + Z + "b" + E +
             "\\\xf6\xff"
             "c" +
             E +
             "$\xff\xff"
             "d",
         "0,0,72,0:'a' 120,0,72,0:'b' 132,0,72,0:'cd'"},
        {"left margin: CR goes back to it",
         E + "l\x02"
             "a\rb",
         "144,0,72,0:'a' 144,0,72,0:'b'"},
        {"high bytes are CP866 characters; control bytes print nothing",
         std::string("\x80\xb3\x01\x07") + Z + "\x7f\xff\x1c", "0,0,72,0:'\x80\xb3\x7f\xff'"},
        {"unknown ESC letters are dropped with the byte after ESC", E + "za" + E + E + "b",
         "0,0,72,0:'ab'"},
        {"parameters never print",
         E + "R\x37" + E + "t\x31" + E + "k\x41" + E + "x\x31" + E +
             "U\x31"
             "a" +
             E +
             "e\x01\x02"
             "b",
         "0,0,72,0:'ab'"},
        {"ESC C with NUL takes one more byte",
         E + "C" + Z +
             "\x08"
             "a" +
             E +
             "C\x42"
             "b",
         "0,0,72,0:'ab'"},
        {"graphics data is skipped by its count",
         E + "K\x03" + Z +
             "xyz"
             "a" +
             E + "*\x21\x02" + Z +
             "123456"
             "b" +
             E + "^" + Z + "\x02" + Z +
             "wxyz"
             "c" +
             E + "(c\x04" + Z +
             "1234"
             "d",
         "0,0,72,0:'abcd'"},
        {"user-defined characters: 12 bytes each", E + "&" + Z + "AB" + std::string(24, 'q') + "a",
         "0,0,72,0:'a'"},
        {"compressed raster: the RLE band is decoded to its length",
         // 16 dots wide, 2 rows: 4 bytes; a literal block of 2, a repeat of 2.
         E + ".\x01\x0a\x0a\x02\x10" + Z +
             "\x01xy\xffz"
             "a",
         "0,0,72,0:'a'"},
        {"vertical tab list ends with NUL", E + "B\x02\x04" + Z + "a", "0,0,72,0:'a'"},
        {"ESC 7: 0x80-0x9F are control codes (0x8A a line feed); ESC 6 and ESC @ print them",
         E +
             "7\x80\x81"
             "ab\x8a\x8d"
             "c\x9f" +
             E + "6\x80\x9f\r\n" + E + "7" + E + "@\x8f",
         "0,0,72,0:'ab' 0,36,72,0:'c\x80\x9f' 0,72,72,0:'\x8f'"},
    };
    return cases;
}

TEST(EscpInterpreter, LaysOutTheTable) {
    // EXPECT lets the remaining rows run after a mismatch, and the row's title tells which one
    // failed.
    for (const Case &c : Cases())
        EXPECT_EQ(Describe(c.stream), c.sheets) << c.what;
}

// A 24-pin printer feeds ESC 3 n by n/180 inch and ESC A n by n/60: its
// ESC 3 20 is the 9-pin's ESC A 8.
TEST(EscpInterpreter, TwentyFourPinFeedsInItsOwnUnits) {
    const auto layout = [](bool twentyFourPin, const std::string &stream) {
        std::vector<EscpSheet> sheets;
        EscpInterpreter p;
        EscpInit(
            p,
            [](void *ctx, const EscpSheet &s) {
                static_cast<std::vector<EscpSheet> *>(ctx)->push_back(s);
            },
            &sheets);
        // The kind of printer is set before the first byte, since it decides how the feeds in the
        // stream are measured.
        p.twentyFourPin = twentyFourPin;
        EscpFeed(p, reinterpret_cast<const std::uint8_t *>(stream.data()), stream.size());
        EscpFinish(p);
        return Describe(sheets);
    };
    const std::string lines = "a\r\nb\r\n";
    // 20/180 inch and 8/72 inch are both 1/9 inch, which is 24 units.
    EXPECT_EQ(layout(true, E + "3\x14" + lines), layout(false, E + "A\x08" + lines));
    EXPECT_EQ(layout(true, E + "3\x14" + lines), "0,0,72,0:'a' 0,24,72,0:'b'");
    // 8/60 inch is 28.8 units, and the line is expected at the rounded 29.
    EXPECT_EQ(layout(true, E + "A\x08" + lines), "0,0,72,0:'a' 0,29,72,0:'b'");       // 8/60 inch
    // Half an inch is 108 units; ESC J leaves the carriage where it was, so the b stays at column
    // 72.
    EXPECT_EQ(layout(true, "a" + E + "J\x5a" + "b"), "0,0,72,0:'a' 72,108,72,0:'b'"); // 90/180
    EXPECT_EQ(layout(true, E + "@" + lines), layout(false, lines)); // 1/6 inch after reset
}

// The program writes the stream line by line; the layout may not depend on
// where the chunks end, even inside a control sequence.
TEST(EscpInterpreter, ChunkedFeedGivesTheSameLayout) {
    for (const Case &c : Cases()) {
        // Sheets and interpreter are new for each row, so modes or margins left by one stream
        // cannot reach the next.
        std::vector<EscpSheet> sheets;
        EscpInterpreter p;
        EscpInit(
            p,
            [](void *ctx, const EscpSheet &s) {
                static_cast<std::vector<EscpSheet> *>(ctx)->push_back(s);
            },
            &sheets);
        // Single bytes put a chunk end at every possible place, between ESC and its letter as well
        // as inside parameters and graphics data.
        for (char ch : c.stream) {
            const auto b = static_cast<std::uint8_t>(ch);
            EscpFeed(p, &b, 1);
        }
        // A last sheet with no form feed after it is still held by the interpreter and is handed
        // over here.
        EscpFinish(p);
        EXPECT_EQ(Describe(sheets), c.sheets) << c.what;
    }
}

TEST(EscpInterpreter, WrapsAtTheCarriageAndLosesWhatPassesThePaperEdge) {
    // 234 condensed characters: 233 fill the carriage, the 234th wraps. Of
    // the first line only the 200 columns on the paper are placed.
    std::string s = "\x0f" + std::string(233, 'x') + "y";
    std::vector<EscpSheet> sheets;
    EscpInterpreter p;
    EscpInit(
        p,
        [](void *ctx, const EscpSheet &sh) {
            static_cast<std::vector<EscpSheet> *>(ctx)->push_back(sh);
        },
        &sheets);
    EscpFeed(p, reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
    EscpFinish(p);
    // The carriage holds 136 columns of 72, or 9792 units. 233 condensed characters of 42 end at
    // 9786, and one more would end at 9828, so the y goes to column 0 of the next line.
    EXPECT_EQ(Describe(sheets), "0,0,42,0:'" + std::string(200, 'x') + "' 0,36,42,0:'y'");
    // 233 less the 200 placed gives 33; the wrapped y is on the paper and does not count.
    EXPECT_EQ(p.lostCharacters, 33u);

    // At 10 cpi the carriage holds 136 columns, the paper 116.
    const std::vector<EscpSheet> pica = EscpLayout(std::string(137, 'x'));
    ASSERT_EQ(pica.size(), 1u);
    ASSERT_EQ(pica[0].runs.size(), 2u);
    // The 116th column ends at 8352 units; a 117th would end at 8424, past the paper edge.
    EXPECT_EQ(pica[0].runs[0].length, 116u);
    EXPECT_EQ(pica[0].runs[1].y, 36);
}

// For a PDF: with no right edge, the same line is placed whole on one line,
// and the print run's half marks say where each line's left page ended
// without breaking its run.
TEST(EscpInterpreter, ABoundlessCarriageKeepsEverythingAndHalfMarksAreRecorded) {
    const std::string s = "\x0f" + std::string(110, 'x') + std::string(EscpHalfMark) +
                          std::string(130, 'y') + "\r\n" + std::string(EscpHalfMark) + "z\r\n";
    std::vector<EscpSheet> sheets;
    EscpInterpreter p;
    EscpInit(
        p,
        [](void *ctx, const EscpSheet &sh) {
            static_cast<std::vector<EscpSheet> *>(ctx)->push_back(sh);
        },
        &sheets);
    // This has to be set before feeding: the 240 characters of the first line would otherwise wrap
    // after 233.
    p.boundless = true;
    EscpFeed(p, reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
    EscpFinish(p);
    EXPECT_EQ(p.lostCharacters, 0u);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(Describe(sheets),
              "0,0,42,0:'" + std::string(110, 'x') + std::string(130, 'y') + "' 0,36,42,0:'z'");
    ASSERT_EQ(sheets[0].halves.size(), 2u);
    EXPECT_EQ(sheets[0].halves[0].y, 0);
    // The mark stands after 110 characters of 42 units, 4620 past the paper offset, though the run
    // around it is unbroken.
    EXPECT_EQ(sheets[0].halves[0].x, EscpPaperOffset + 110 * EscpCondensedPitch);
    EXPECT_EQ(sheets[0].halves[1].y, 36);
    // The second line opens with its mark, so nothing lies to the left of it and x is the bare
    // offset.
    EXPECT_EQ(sheets[0].halves[1].x, EscpPaperOffset);
}

TEST(EscpInterpreter, ColumnHundredOfACondensedLineIsTheFold) {
    const std::vector<EscpSheet> sheets = EscpLayout("\x0f" + std::string(100, ' ') + "R");
    ASSERT_EQ(sheets.size(), 1u);
    const EscpRun &r = sheets[0].runs.back();
    // The R is the last character of the last run, so its left edge is length - 1 pitches past the
    // run's start, whether or not the blanks belong to that run.
    const std::int32_t fold = r.x + static_cast<std::int32_t>(r.length - 1) * r.pitch;
    // Doubling the fold avoids halving the paper width; one unit of tolerance allows for rounding.
    EXPECT_LE(std::abs(2 * fold - EscpPaperWidth), 1);
}

TEST(EscpInterpreter, ALineThatDoesNotFitStartsTheNextSheet) {
    // At 8/72 inch, 74 lines fit on the 210 mm of the sheet.
    std::string s = "\x1b"
                    "A\x08";
    for (int i = 0; i < 75; ++i)
        s += "x\r\n";
    const std::vector<EscpSheet> sheets = EscpLayout(s);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].runs.size(), 74u);
    // Lines are 24 units apart, so the 74th is at 1752. The 75th would start at 1776, with less
    // than 10 units left of the roughly 1785 in 210 mm.
    EXPECT_EQ(sheets[0].runs.back().y, 73 * 24);
    ASSERT_EQ(sheets[1].runs.size(), 1u);
    EXPECT_EQ(sheets[1].runs[0].y, 0);

    // Feeds alone past the bottom eject the sheet too.
    EXPECT_EQ(Describe("a" + std::string(50, '\n') + "b"), "0,0,72,0:'a' / 0,0,72,0:'b'");
}

TEST(EscpInterpreter, EndOfStreamGivesAPrintedSheetButNoBlankOne) {
    EXPECT_EQ(EscpLayout("a\r\n").size(), 1u);
    // Set-up codes and feeds place no characters, so the end of the stream drops this sheet.
    EXPECT_EQ(EscpLayout("\x1b"
                         "A\x08\x0f\r\n\n\n")
                  .size(),
              0u);
    // The form feed has already ejected the a, and the fresh sheet after it is dropped. Only an
    // explicit form feed, as in the table, gives a blank page.
    EXPECT_EQ(EscpLayout("a\x0c").size(), 1u);
    // A stream cut inside a graphics command leaves nothing pending.
    EXPECT_EQ(Describe("a\x1bK\xff\xff"
                       "abc"),
              "0,0,72,0:'a'");
}

TEST(EscpInterpreter, TheOperatorTakesOutOnlyAPrintedSheet) {
    std::vector<EscpSheet> sheets;
    EscpInterpreter p;
    EscpInit(
        p,
        [](void *ctx, const EscpSheet &s) {
            static_cast<std::vector<EscpSheet> *>(ctx)->push_back(s);
        },
        &sheets);
    const auto feed = [&](const std::string &s) {
        EscpFeed(p, reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
    };
    // The two feeds move the paper down, yet the a below is expected at 0: putting the blank sheet
    // aside starts again from the top.
    feed("\n\n");
    EscpTakeOut(p); // blank: put aside, no page
    feed("a\nb");
    EscpTakeOut(p);
    // The carriage stood after the b when the sheet was taken out; the c at column 0 shows that it
    // returned.
    feed("c");
    EscpFinish(p);
    EXPECT_EQ(Describe(sheets), "0,0,72,0:'a' 0,36,72,0:'b' / 0,0,72,0:'c'");
}

// Whatever bytes arrive, no character is placed outside its sheet.
TEST(EscpInterpreter, RandomStreamsStayOnTheSheet) {
    // The fixed seed gives the same streams on each run, so a failure can be repeated.
    std::mt19937 rng(866);
    for (int round = 0; round < 20; ++round) {
        std::string s(200000, '\0');
        for (char &c : s) {
            // Of 100 draws, 70 give a byte from 0x20 up, 15 a control code, 10 an ESC and 5 any
            // byte at all.
            const unsigned v = rng() % 100;
            // Mostly text, with control codes and ESC often enough to matter.
            c = static_cast<char>(v < 70   ? 0x20 + rng() % 224
                                  : v < 85 ? rng() % 0x20
                                  : v < 95 ? 0x1b
                                           : rng() % 256);
        }
        for (const EscpSheet &sheet : EscpLayout(s)) {
            for (const EscpRun &r : sheet.runs) {
                ASSERT_GE(r.x, 0);
                ASSERT_GE(r.y, 0);
                // The product is taken in 64 bits, so a wildly wrong length fails the check
                // instead of wrapping round to a small value.
                ASSERT_LE(r.x + static_cast<std::int64_t>(r.length) * r.pitch, EscpPaperWidth);
                ASSERT_LE(r.y + EscpCharHeight, EscpPaperLength);
                // A run is a slice of its sheet's text. Describe cuts it out with substr, which
                // shortens a slice that is too long without a word, so the bound is checked here.
                ASSERT_LE(std::size_t(r.start) + r.length, sheet.text.size());
            }
        }
    }
}

} // namespace
