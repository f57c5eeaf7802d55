/*
 * Sends byte strings, as a terminal would, into the key decoder and compares the key codes that
 * come out. The case tables run through Check and Decode, which give each case a new decoder and
 * take it through initialising, feeding, the timeout and draining. The last tests drive the
 * decoder by hand to look at input split between reads, at the waiting states and at a long
 * pseudo-random stream. The timeout matters throughout: an Esc may be a key or the start of a
 * sequence, and only the wait settles it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/key_decoder.h"
#include "ui/keys.h"

namespace {

constexpr std::uint16_t BreakMark = 0xFFFF; // stands for Ctrl-Break in expectations

// Takes keys until the decoder has none ready; bytes it still holds stay inside. A Break is told
// by its kind, not its code, so the mark keeps it in its place among the other keys.
std::vector<std::uint16_t> Drain(KeyDecoder &d) {
    std::vector<std::uint16_t> got;
    DecodedKey k;
    while (KeyDecoderNext(d, k))
        got.push_back(k.kind == DecodedKind::Break ? BreakMark : k.code);
    return got;
}

// Feeds the bytes in one go, then lets the Esc wait pass.
std::vector<std::uint16_t> Decode(const std::string &bytes,
                                  const std::vector<KeySequence> &terminal = {}) {
    KeyDecoder d{};
    KeyDecoderInit(d, terminal);
    KeyDecoderFeed(d, bytes);
    // Without this step a case that ends in an unfinished sequence, such as a lone Esc, would
    // yield nothing. It has to come after the feed and before the drain.
    KeyDecoderTimeout(d);
    return Drain(d);
}

// The bytes are a std::string rather than a char pointer so that a case can hold a zero byte, as
// Ctrl-@ does.
struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::uint16_t> codes;
};

void Check(const std::vector<Case> &cases, const std::vector<KeySequence> &terminal = {}) {
    for (const Case &c : cases) {
        const auto got = Decode(c.bytes, terminal);
        EXPECT_EQ(got, c.codes) << c.name;
        // Checked apart from the comparison, so a zero code fails even if a table expects it by
        // mistake.
        for (std::uint16_t code : got)
            EXPECT_NE(code, 0) << c.name;
    }
}

// The low byte is the character and the high byte belongs to the key: "a" is 0x1E61 and Ctrl-A is
// 0x1E01, the same key with another character. A carriage return is Enter, while a line feed
// counts as Ctrl-J.
TEST(KeyDecoder, SingleBytes) {
    Check({
        {"Enter", "\r", {Key::Enter}},
        {"Tab", "\t", {Key::Tab}},
        {"Backspace DEL", "\x7f", {Key::Backspace}},
        {"Backspace BS", "\x08", {Key::Backspace}},
        {"Space", " ", {Key::Space}},
        {"Ctrl-A", "\x01", {0x1E01}},
        {"Ctrl-P", "\x10", {0x1910}},
        {"Ctrl-Z", "\x1a", {0x2C1A}},
        {"Ctrl-J", "\n", {0x240A}},
        {"Ctrl-@", std::string(1, '\0'), {0x0300}},
        {"letters and digits", "aZ1", {0x1E61, 0x2C5A, 0x0231}},
        {"shifted signs", "!?~", {0x0221, 0x353F, 0x297E}},
        {"Ctrl-C is Break", "\x03", {BreakMark}},
    });
}

// Each letter arrives as UTF-8 and leaves as its CP866 byte under the scan code of its key: Й and
// й give 0x1089 and 0x10A9, both on key 0x10. A character without a key keeps its byte with a high
// byte of 0.
TEST(KeyDecoder, CyrillicArrivesAsCp866WithRussianLayoutScanCodes) {
    Check({
        {"Й on Q", "Й", {0x1089}},
        {"й on Q", "й", {0x10A9}},
        {"Ф on A", "Ф", {0x1E94}},
        {"я on Z", "я", {0x2CEF}},
        {"Ё on the backtick key", "Ё", {0x29F0}},
        {"ё", "ё", {0x29F1}},
        {"ж on ;", "ж", {0x27A6}},
        {"Ъ on ]", "Ъ", {0x1B9A}},
        {"box drawing has no key", "═", {0x00CD}},
        {"a word", "Текст", {0x3192, 0x14A5, 0x13AA, 0x2EE1, 0x31E2}},
    });
}

// Several spellings must lead to one code, as Home does in five forms. In the numbered forms a
// second parameter is the modifier: 2 is Shift, 3 Alt and 5 Ctrl. Shift is dropped for the arrows
// and Home, but gives function keys a code of their own.
TEST(KeyDecoder, XtermAndVtSequences) {
    Check({
        {"Up", "\x1b[A", {Key::Up}},
        {"Down SS3", "\x1bOB", {Key::Down}},
        {"Right", "\x1b[C", {Key::Right}},
        {"Left SS3", "\x1bOD", {Key::Left}},
        {"Home CSI H", "\x1b[H", {Key::Home}},
        {"Home SS3", "\x1bOH", {Key::Home}},
        {"Home 1~", "\x1b[1~", {Key::Home}},
        {"Home 7~ rxvt", "\x1b[7~", {Key::Home}},
        {"End CSI F", "\x1b[F", {Key::End}},
        {"End 4~", "\x1b[4~", {Key::End}},
        {"End 8~", "\x1b[8~", {Key::End}},
        {"Ins", "\x1b[2~", {Key::Ins}},
        {"Del", "\x1b[3~", {Key::Del}},
        {"PgUp", "\x1b[5~", {Key::PgUp}},
        {"PgDn", "\x1b[6~", {Key::PgDn}},
        {"Ctrl-Home", "\x1b[1;5H", {Key::CtrlHome}},
        {"Ctrl-End", "\x1b[1;5F", {Key::CtrlEnd}},
        {"Ctrl-Left", "\x1b[1;5D", {Key::CtrlLeft}},
        {"Ctrl-Right", "\x1b[1;5C", {Key::CtrlRight}},
        {"Ctrl-PgUp", "\x1b[5;5~", {Key::CtrlPgUp}},
        {"Ctrl-PgDn", "\x1b[6;5~", {Key::CtrlPgDn}},
        {"Ctrl-Home 1;5~", "\x1b[1;5~", {Key::CtrlHome}},
        {"Ctrl-Home rxvt", "\x1b[7^", {Key::CtrlHome}},
        {"Ctrl-Left rxvt", "\x1bOd", {Key::CtrlLeft}},
        {"Shift-Up plain", "\x1b[1;2A", {Key::Up}},
        {"Shift-Home rxvt", "\x1b[7$", {Key::Home}},
        {"Alt-Up", "\x1b[1;3A", {0x9800}},
        {"Shift-Tab", "\x1b[Z", {Key::ShiftTab}},
        {"F1 SS3", "\x1bOP", {Key::F1}},
        {"F4 SS3", "\x1bOS", {0x3E00}},
        {"F1 11~", "\x1b[11~", {Key::F1}},
        {"F5", "\x1b[15~", {0x3F00}},
        {"F6", "\x1b[17~", {0x4000}},
        {"F10", "\x1b[21~", {Key::F10}},
        {"F12", "\x1b[24~", {0x8600}},
        {"Ctrl-F1", "\x1b[1;5P", {0x5E00}},
        {"Shift-F10", "\x1b[21;2~", {0x5D00}},
        {"Shift-F2 old xterm", "\x1bO2Q", {0x5500}},
        {"Linux console F1", "\x1b[[A", {Key::F1}},
        {"Linux console F5", "\x1b[[E", {0x3F00}},
        {"keypad Enter", "\x1bOM", {Key::Enter}},
        {"keypad digit", "\x1bOq", {0x0231}},
        {"two keys in one read", "\x1b[A\x1b[B", {Key::Up, Key::Down}},
    });
}

// Alt plus a key arrives as Esc followed by the character, and gives the key's code with a low
// byte of 0. The literal for Alt-1 is split because a hex escape would swallow the digit. A
// Cyrillic letter takes two bytes, so Esc must be held until the letter is complete or cut off.
TEST(KeyDecoder, EscAndAlt) {
    Check({
        {"lone Esc after the wait", "\x1b", {Key::Esc}},
        {"Esc Esc", "\x1b\x1b", {Key::Esc, Key::Esc}},
        {"Alt-x", "\x1bx", {0x2D00}},
        {"Alt-1",
         "\x1b"
         "1",
         {0x7800}},
        {"Alt-[ after the wait", "\x1b[", {0x1A00}},
        {"Alt-O after the wait", "\x1bO", {0x1800}},
        {"Esc then Enter", "\x1b\r", {Key::Esc, Key::Enter}},
        // Alt with a Cyrillic letter is Alt with its key on ЙЦУКЕН, in either case.
        {"Alt-т", "\x1bт", {0x3100}},
        {"Alt-Р", "\x1bР", {0x2300}},
        {"Alt-К", "\x1bК", {0x1300}},
        {"Alt-ё", "\x1bё", {0x2900}},
        {"Alt-т then a letter", "\x1bтa", {0x3100, 0x1E61}},
        // Alt with a character no key types, or with bytes of no character, is nothing.
        {"Alt-№", "\x1b№", {}},
        {"Alt-€", "\x1b€", {}},
        {"Esc then a stray byte", "\x1b\x80", {}},
        {"Alt with half a letter", "\x1b\xD1", {}},
        {"Alt with a letter cut by Enter", "\x1b\xD1\r", {Key::Enter}},
        {"Esc then Ctrl-C", "\x1b\x03", {Key::Esc, BreakMark}},
    });
}

// A sequence that is not understood is swallowed up to its end, and the text after it survives:
// the unknown code 99 vanishes but the x behind it is typed. Enter, Ctrl-C or a new Esc breaks off
// an unfinished sequence and still takes effect itself.
TEST(KeyDecoder, UnknownAndBrokenInputNeverLeaksCharacters) {
    Check({
        {"unknown CSI", "\x1b[99~x", {0x2D78}},
        {"private CSI (device attributes reply)", "\x1b[?64;1;4cA", {0x1E41}},
        {"late graphics answer", "\x1b_Gi=31;OK\x1b\\x\x1b[4;1000;1600tA", {0x2D78, 0x1E41}},
        {"focus report", "\x1b[I", {}},
        {"SGR mouse", "\x1b[<0;10;5M", {}},
        {"X10 mouse with raw bytes", "\x1b[M !!", {}},
        {"bracketed paste keeps the text", "\x1b[200~ab\x1b[201~", {0x1E61, 0x3062}},
        {"cursor report is not F3", "\x1b[12;40R", {}},
        {"sub-parameters", "\x1b[1:2A", {}},
        {"over-long sequence", "\x1b[" + std::string(200, '1') + "~z", {0x2C7A}},
        {"sequence cut by Enter", "\x1b[1;\r", {Key::Enter}},
        {"sequence cut by Ctrl-C", "\x1b[1\x03", {BreakMark}},
        {"sequence cut by a new one", "\x1b[1\x1b[B", {Key::Down}},
        {"unfinished after the wait", "\x1b[1;5", {}},
        {"UTF-8 cut off",
         "\xD0"
         "a",
         {0x1E61}},
        {"stray continuation bytes",
         "\x80\xBF"
         "b",
         {0x3062}},
        {"overlong UTF-8", "\xC0\xAF\xE0\x80\xAF", {}},
        {"character with no CP866 form", "€", {}},
        {"SS3 junk", "\x1bO!", {}},
    });
}

TEST(KeyDecoder, TerminalSequencesTakePrecedence) {
    const std::vector<KeySequence> terminal = {
        {"\x1b[1~", Key::Home}, {"\x1b[E", 0x4C00}, // keypad 5, which the xterm forms leave out
        {"\x1bx9", Key::F10},                       // an odd entry that begins like Alt-x
        {"\x7f", Key::Del},                         // single bytes keep their meaning
        {"\x1b", Key::F1},                          // as does a lone Esc
    };
    // The entry for Esc x 9 makes Esc x ambiguous, so it waits and becomes Alt-x only at the
    // timeout. If another character follows instead, as in Esc x q, the whole run is dropped.
    Check(
        {
            {"own Home", "\x1b[1~", {Key::Home}},
            {"own keypad 5", "\x1b[E", {0x4C00}},
            {"own odd entry", "\x1bx9", {Key::F10}},
            {"its prefix alone settles on Alt-x", "\x1bx", {0x2D00}},
            {"diverging from the odd entry", "\x1bxq", {}},
            {"DEL stays Backspace", "\x7f", {Key::Backspace}},
            {"Esc stays Esc", "\x1b", {Key::Esc}},
            {"xterm forms still work", "\x1b[1;5H", {Key::CtrlHome}},
        },
        terminal);
}

TEST(KeyDecoder, SplitFeedsGiveTheSameKeys) {
    const std::string stream = "a\x1b[1;5HЖ\x1bOP\x1b[21~\x1b[Z\r";
    const std::vector<std::uint16_t> expected = {0x1E61,   Key::CtrlHome, 0x2786,    Key::F1,
                                                 Key::F10, Key::ShiftTab, Key::Enter};
    // Both ends are included, so an empty first or second piece is tried too. Other cuts fall
    // inside the escape sequences and between the two bytes of Ж.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        KeyDecoder d{};
        KeyDecoderInit(d, {});
        KeyDecoderFeed(d, stream.substr(0, cut));
        // Drained between the pieces without a timeout, which would settle a half-received
        // sequence too early.
        auto got = Drain(d);
        KeyDecoderFeed(d, stream.substr(cut));
        KeyDecoderTimeout(d);
        for (auto c : Drain(d))
            got.push_back(c);
        EXPECT_EQ(got, expected) << "cut at " << cut;
    }
}

TEST(KeyDecoder, WaitingStates) {
    KeyDecoder d{};
    KeyDecoderInit(d, {});
    EXPECT_FALSE(KeyDecoderWaiting(d));
    KeyDecoderFeed(d, "\x1b");
    // A single Esc counts as waiting and as a lone Esc. After the bracket the decoder still waits,
    // but the bytes can no longer be the Esc key alone.
    EXPECT_TRUE(KeyDecoderWaiting(d));
    EXPECT_TRUE(KeyDecoderHoldsLoneEsc(d));
    DecodedKey k;
    EXPECT_FALSE(KeyDecoderNext(d, k)); // nothing yet: Esc or the start of a sequence
    KeyDecoderFeed(d, "[");
    EXPECT_TRUE(KeyDecoderWaiting(d));
    EXPECT_FALSE(KeyDecoderHoldsLoneEsc(d));
    KeyDecoderFeed(d, "B");
    // The final byte completes the sequence, so the key is ready without a timeout.
    EXPECT_FALSE(KeyDecoderWaiting(d));
    ASSERT_TRUE(KeyDecoderNext(d, k));
    EXPECT_EQ(k.code, Key::Down);
    // A timeout with nothing held does nothing.
    KeyDecoderTimeout(d);
    EXPECT_FALSE(KeyDecoderNext(d, k));
}

TEST(KeyDecoder, EveryByteStreamGivesOnlyValidKeys) {
    // A deterministic pseudo-random stream biased towards escape bytes.
    std::uint32_t x = 12345;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps at 32 bits, so each run produces the same stream and a failure
        // can be repeated.
        x = x * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        const std::uint8_t r = static_cast<std::uint8_t>(x >> 16);
        // Multiples of 7 become Esc, and multiples of 11 among the rest become a bracket. Zero is
        // a multiple of 7, so the stream holds no zero bytes.
        bytes += static_cast<char>(r % 7 == 0 ? 0x1B : r % 11 == 0 ? '[' : r);
    }
    KeyDecoder d{};
    KeyDecoderInit(d, {});
    KeyDecoderFeed(d, bytes);
    KeyDecoderTimeout(d);
    // Whatever the stream broke off in, the timeout must leave nothing held.
    EXPECT_FALSE(KeyDecoderWaiting(d));
    DecodedKey k;
    int count = 0;
    while (KeyDecoderNext(d, k)) {
        // Only keys need a code that is not zero; a Break is known by its kind.
        if (k.kind == DecodedKind::Key) {
            EXPECT_NE(k.code, 0);
        }
        ++count;
    }
    // Guards against an empty result, with which the loop above would pass without checking a key.
    EXPECT_GT(count, 0);
}

} // namespace
