#include <gtest/gtest.h>

#include <string>

#include "base/cp866.h"
#include "document/line_wrap.h"
#include "ui/dos/short_names.h"
#include "ui/key_decoder.h"
#include "ui/keys.h"

namespace {

struct Row {
    std::uint8_t byte;
    char32_t cp;
};

TEST(Cp866, TableRowsAcrossTheCodePage) {
    const Row rows[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0D, U'♪'},      {0x10, U'►'}, {0x11, U'◄'},
        {0x1A, U'→'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'},      {0x7E, U'~'}, {0x7F, U'⌂'},
        {0x80, U'А'}, {0x8F, U'П'}, {0x9F, U'Я'}, {0xA0, U'а'},      {0xAF, U'п'}, {0xB0, U'░'},
        {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'},      {0xBB, U'╗'}, {0xBC, U'╝'},
        {0xC4, U'─'}, {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'},      {0xDA, U'┌'}, {0xDB, U'█'},
        {0xDC, U'▄'}, {0xDF, U'▀'}, {0xE0, U'р'}, {0xEF, U'я'},      {0xF0, U'Ё'}, {0xF1, U'ё'},
        {0xF8, U'°'}, {0xFC, U'№'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(Cp866ToUnicode(r.byte), r.cp) << std::hex << int(r.byte);
        if (r.byte != 0x00) {
            EXPECT_EQ(UnicodeToCp866(r.cp), r.byte) << std::hex << int(r.byte);
        }
    }
}

TEST(Cp866, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp866(Cp866ToUtf8(all)), all);
    // Each glyph shows as exactly one character.
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = Cp866ToUnicode(static_cast<std::uint8_t>(b));
        EXPECT_NE(cp, 0u);
        EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF);
    }
}

TEST(Cp866, GlyphsAreDistinct) {
    for (int a = 1; a < 256; ++a)
        for (int b = a + 1; b < 256; ++b)
            ASSERT_NE(Cp866ToUnicode(static_cast<std::uint8_t>(a)),
                      Cp866ToUnicode(static_cast<std::uint8_t>(b)))
                << a << " " << b;
}

TEST(Cp866, TextConversion) {
    EXPECT_EQ(Cp866ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2"), "Привет");
    EXPECT_EQ(Utf8ToCp866("Привет, Ёж!"), "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6!");
    EXPECT_EQ(Cp866ToUtf8("\xC9\xCD\xBB"), "╔═╗");
    // ASCII control characters stand for themselves on the way in.
    EXPECT_EQ(Utf8ToCp866("a\r\n\tb"), "a\r\n\tb");
    EXPECT_EQ(UnicodeToCp866(U'€'), -1);
    EXPECT_EQ(UnicodeToCp866(0x110000), -1);
}

struct BadUtf8 {
    std::string in, out;
};
const BadUtf8 BadUtf8Cases[] = {
    {"\xD0", "?"}, // truncated at the end
    {"\xD0"
     "A",
     "?A"},             // truncated by an ASCII byte
    {"\x80\xBF", "??"}, // stray continuation bytes
    {"\xC0\xAF", "??"}, // overlong '/' (C0 never starts a character)
    // An overlong form, a surrogate, a code above U+10FFFF: no character
    // begins so, and each byte is a piece of its own.
    {"\xE0\x80\xAF", "???"},
    {"\xED\xA0\x80", "???"},
    {"\xF4\x90\x80\x80", "????"},
    {"\xF0\x9F\xC0", "??"}, // cut by a byte that is no continuation
    {"\xFF\xFE", "??"},     // bytes UTF-8 never uses
    {"漢", "?"},            // valid, but not in CP866
    {"\xE2\x96"
     "\xD0\x90",
     "?\x80"}, // cut character, then А
    {"\xF0\x9F\x98"
     "x\xE2\x96\x91",
     "?x\xB0"}, // cut four-byte character, then x and ░
};

// A literal converted as the program is compiled is what the conversion at
// run time makes of the same UTF-8.
TEST(Cp866, LiteralsAreConvertedAsAtRunTime) {
    struct Case {
        std::string literal, utf8;
    } cases[] = {
        {""_cp, ""},
        {"Печатать все"_cp, "Печатать все"},
        {"╔╚╗╝═║░▒▓█"_cp, "╔╚╗╝═║░▒▓█"},
        {"☺☻♥ ⌂ ёЁ №¤ "_cp, "☺☻♥ ⌂ ёЁ №¤ "}, // control pictures, the top of the page
        {"€ 文 é → ✓"_cp, "€ 文 é → ✓"},     // none of them has a CP866 place
        {"\x01 a\0b \x7f"_cp, std::string("\x01 a\0b \x7f", 7)}, // a NUL inside is kept
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.literal, Utf8ToCp866(c.utf8)) << c.utf8;
}

TEST(Cp866, BadUtf8BecomesQuestionMarks) {
    for (const BadUtf8 &c : BadUtf8Cases)
        EXPECT_EQ(Utf8ToCp866(c.in), c.out) << c.in;
}

// Host names, typed input and loaded texts drop the same pieces: one mark per
// dropped piece in a name and in a text (wherever its blocks are cut),
// nothing from the keyboard, even when the bytes come one at a time.
TEST(Cp866, EveryReaderOfUtf8DropsTheSamePieces) {
    for (const BadUtf8 &c : BadUtf8Cases) {
        std::string marked = c.out, typed;
        for (char &ch : marked)
            if (ch == '?') ch = '_';
        for (char ch : c.out)
            if (ch != '?') typed += ch;
        bool lossless = true;
        EXPECT_EQ(HostNameToCp866(c.in, lossless), marked) << c.in;
        EXPECT_FALSE(lossless) << c.in;

        KeyDecoder d{};
        KeyDecoderInit(d, {});
        for (char ch : c.in)
            KeyDecoderFeed(d, std::string(1, ch));
        KeyDecoderTimeout(d);
        std::string got;
        DecodedKey k;
        while (KeyDecoderNext(d, k))
            got += static_cast<char>(Key::CharOf(k.code));
        EXPECT_EQ(got, typed) << c.in;

        // A text's line, in two parts cut anywhere: its CP866 form.
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            std::string line;
            LineWrap w;
            LineWrapInit(
                w, LongLineRule::Wrap,
                [](void *ctx, const BodyLine &b) {
                    static_cast<std::string *>(ctx)->assign(b.text, b.len);
                    return true;
                },
                &line);
            const auto *p = reinterpret_cast<const std::uint8_t *>(c.in.data());
            LineWrapFeed(w, p, cut, TextForm::Utf8);
            LineWrapFeed(w, p + cut, c.in.size() - cut, TextForm::Utf8);
            LineWrapEnd(w);
            EXPECT_EQ(line, c.out) << c.in << " cut at " << cut;
        }
    }
}

} // namespace
