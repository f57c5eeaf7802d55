// The key table against the three readers of keys: the terminal decoder, the
// graphics window's mapping and the named codes.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <set>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "ui/graphics/sdl_presenter.h"
#include "ui/key_decoder.h"
#include "ui/keys.h"

namespace {

// Runs terminal bytes through a fresh decoder and compares the key codes that come out with the
// rows of BiosKeys and with what SdlKeyToBios gives. The table is first checked against itself,
// since the two decoder tests then take their expected codes from its rows. Those two build the
// bytes a terminal sends for a key and modifier, from xterm patterns or from the row's own
// characters. The last test has no codes written out: it decodes the terminal form of a keystroke
// and expects the same code from the SDL symbol and modifier.
std::vector<std::uint16_t> Decode(const std::string &bytes) {
    KeyDecoder d{};
    KeyDecoderInit(d, {});
    KeyDecoderFeed(d, bytes);
    // The input is complete here, so the decoder is told that the wait for more bytes is over
    // before the first key is taken out.
    KeyDecoderTimeout(d);
    std::vector<std::uint16_t> got;
    DecodedKey k;
    // A break is stored as 0xFFFF, so that it still takes a place in the result and a comparison
    // with the expected keys fails on it.
    while (KeyDecoderNext(d, k))
        got.push_back(k.kind == DecodedKind::Break ? 0xFFFF : k.code);
    return got;
}

// Space is left out along with the control bytes, and so is a zero character byte: 'a' (0x61)
// passes, 0x20 and 0x00 do not.
bool Printable(std::uint8_t c) {
    return c > 0x20 && c < 0x7F;
}

TEST(KeyTable, RowsAreConsistent) {
    std::set<std::uint8_t> scans, capitals;
    std::set<std::string> names;
    int previous = 0;
    for (const BiosKey &k : BiosKeys) {
        // The comparison is strict, so two rows with one scan code fail as well, and a scan code
        // of 0 fails in the first row.
        EXPECT_GT(k.scan, previous) << k.name << ": rows in scan code order";
        previous = k.scan;
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        // F11 and F12 came with the enhanced keyboard and give codes past
        // the old ones instead of their scan codes.
        if (k.scan <= 0x53) {
            EXPECT_EQ(Key::ScanOf(k.normal), k.scan) << k.name;
        }
        // A character key gives its scan code in every form but Alt of the
        // digit row, which has codes of its own.
        if (Printable(Key::CharOf(k.normal))) {
            EXPECT_EQ(Key::ScanOf(k.shift), k.scan) << k.name;
            // A code of 0 marks a key without a Ctrl form.
            if (k.ctrl != 0) {
                EXPECT_EQ(Key::ScanOf(k.ctrl), k.scan) << k.name;
            }
        }
        if (k.cyrillic != 0) {
            EXPECT_TRUE(capitals.insert(k.cyrillic).second) << k.name;
        }
    }
    // А..Я are 32 letters and Ё makes 33; a letter entered twice is refused by the set and leaves
    // the count short.
    EXPECT_EQ(capitals.size(), 33u) << "А..Я and Ё, each on one key";
}

// The xterm form of each cursor-block and function key, with "%d" for the
// modifier parameter.
struct XtermForm {
    const char *key;
    // Used as a printf format, so it must hold exactly one %d and no other conversion.
    const char *sequence;
};
// The numbers before the tilde are not consecutive: 16 is skipped between F5 and F6, and 22
// between F10 and F11.
const XtermForm XtermForms[] = {
    {"Up", "\x1b[1;%dA"},   {"Down", "\x1b[1;%dB"}, {"Right", "\x1b[1;%dC"}, {"Left", "\x1b[1;%dD"},
    {"Home", "\x1b[1;%dH"}, {"End", "\x1b[1;%dF"},  {"Ins", "\x1b[2;%d~"},   {"Del", "\x1b[3;%d~"},
    {"PgUp", "\x1b[5;%d~"}, {"PgDn", "\x1b[6;%d~"}, {"F1", "\x1b[1;%dP"},    {"F2", "\x1b[1;%dQ"},
    {"F3", "\x1b[1;%dR"},   {"F4", "\x1b[1;%dS"},   {"F5", "\x1b[15;%d~"},   {"F6", "\x1b[17;%d~"},
    {"F7", "\x1b[18;%d~"},  {"F8", "\x1b[19;%d~"},  {"F9", "\x1b[20;%d~"},   {"F10", "\x1b[21;%d~"},
    {"F11", "\x1b[23;%d~"}, {"F12", "\x1b[24;%d~"},
};

// With "\x1b[1;%dA" and 5 this gives "\x1b[1;5A", Ctrl-Up.
std::string WithParam(const char *pattern, int param) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, param);
    return buf;
}

TEST(KeyTable, DecoderGivesEveryFormOfTheCursorAndFunctionKeys) {
    for (const XtermForm &f : XtermForms) {
        const BiosKey &k = BiosKeyNamed(f.key);
        // The parameter is 1 plus a bit for each modifier held: Shift 1, Alt 2, Ctrl 4. Hence 2, 3
        // and 5, with 1 for the bare key.
        const struct {
            int param;
            std::uint16_t code;
        } forms[] = {{1, k.normal}, {2, k.shift}, {3, k.alt}, {5, k.ctrl}};
        for (const auto &m : forms)
            EXPECT_EQ(Decode(WithParam(f.sequence, m.param)), std::vector<std::uint16_t>{m.code})
                << f.key << " modifier " << m.param;
    }
}

TEST(KeyTable, DecoderGivesEveryFormOfTheCharacterKeys) {
    // Control bytes that are keys of their own or Ctrl-Break.
    const std::set<std::uint8_t> ownKeys = {Key::CharOf(Key::Tab), Key::CharOf(Key::Enter),
                                            Key::CharOf(Key::Backspace), Key::CharOf(Key::Esc),
                                            Key::CharOf(Key::Ctrl('C'))};
    for (const BiosKey &k : BiosKeys) {
        const std::uint8_t plain = Key::CharOf(k.normal), shifted = Key::CharOf(k.shift);
        if (!Printable(plain)) continue;
        EXPECT_EQ(Decode(std::string(1, char(plain))), std::vector<std::uint16_t>{k.normal})
            << k.name;
        EXPECT_EQ(Decode(std::string(1, char(shifted))), std::vector<std::uint16_t>{k.shift})
            << k.name << " with Shift";
        // A terminal sends Alt as an Esc byte before the plain character, so both bytes must come
        // out as one key.
        EXPECT_EQ(Decode(std::string("\x1b") + char(plain)), std::vector<std::uint16_t>{k.alt})
            << k.name << " with Alt";
        const std::uint8_t control = Key::CharOf(k.ctrl);
        // Ctrl-I sends the same byte 0x09 as Tab, so the decoder cannot tell them apart and such
        // keys are passed over. The whole code is compared with 0, not its character byte, because
        // a real Ctrl form can have a zero byte there.
        if (k.ctrl != 0 && !ownKeys.count(control)) {
            EXPECT_EQ(Decode(std::string(1, char(control))), std::vector<std::uint16_t>{k.ctrl})
                << k.name << " with Ctrl";
        }
        if (k.cyrillic != 0) {
            const std::uint16_t capital = Key::Char(k.cyrillic);
            EXPECT_EQ(Key::ScanOf(capital), k.scan) << k.name;
            // The table holds the letter in CP866 while the terminal sends UTF-8, hence the
            // conversion before decoding.
            EXPECT_EQ(Decode(Cp866ToUtf8(std::string(1, char(k.cyrillic)))),
                      std::vector<std::uint16_t>{capital})
                << k.name << " on ЙЦУКЕН";
        }
    }
}

// The graphics window gives what the terminal gives for the same keystroke.
TEST(KeyTable, GraphicsWindowTakesEveryKeyTheTerminalTakes) {
    const struct {
        const char *name;
        // For Cyrillic keys the symbol is the Unicode code point of the small letter, 0x0439 for
        // й, with Shift given only in the modifier.
        int sym, mod;
        // A std::string because Ctrl-2 sends a single zero byte, which would end a C string at
        // once. The Alt-1 literal is in two pieces because "\x1b1" would be read as one hex
        // escape.
        std::string terminal;
    } cases[] = {
        {"Ctrl-Up", SDLK_UP, KMOD_LCTRL, "\x1b[1;5A"},
        {"Ctrl-Down", SDLK_DOWN, KMOD_RCTRL, "\x1b[1;5B"},
        {"Ctrl-Left", SDLK_LEFT, KMOD_LCTRL, "\x1b[1;5D"},
        {"Ctrl-Right", SDLK_RIGHT, KMOD_LCTRL, "\x1b[1;5C"},
        {"Ctrl-PgUp", SDLK_PAGEUP, KMOD_LCTRL, "\x1b[5;5~"},
        {"Alt-Home", SDLK_HOME, KMOD_LALT, "\x1b[1;3H"},
        {"Alt-Del", SDLK_DELETE, KMOD_LALT, "\x1b[3;3~"},
        {"Shift-F1", SDLK_F1, KMOD_LSHIFT, "\x1b[1;2P"},
        {"Ctrl-F12", SDLK_F12, KMOD_LCTRL, "\x1b[24;5~"},
        {"Alt-F4", SDLK_F4, KMOD_LALT, "\x1b[1;3S"},
        {"F11", SDLK_F11, 0, "\x1b[23~"},
        {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, "\x1b[Z"},
        {"Alt-x", SDLK_x, KMOD_LALT, "\x1bx"},
        {"Alt-1", SDLK_1, KMOD_LALT,
         "\x1b"
         "1"},
        {"Alt-=", SDLK_EQUALS, KMOD_LALT, "\x1b="},
        {"Shift-a", SDLK_a, KMOD_LSHIFT, "A"},
        {"Shift-1", SDLK_1, KMOD_LSHIFT, "!"},
        {"Ctrl-p", SDLK_p, KMOD_LCTRL, "\x10"},
        {"Ctrl-]", SDLK_RIGHTBRACKET, KMOD_LCTRL, "\x1d"},
        {"Ctrl-2", SDLK_2, KMOD_LCTRL, std::string(1, '\0')},
        {"Ctrl-1 as 1", SDLK_1, KMOD_LCTRL, "1"},
        {"Space", SDLK_SPACE, 0, " "},
        {"Backspace", SDLK_BACKSPACE, 0, "\x7f"},
        {"keypad 4 as Left", SDLK_KP_4, 0, "\x1b[D"},
        {"keypad 0 as Ins", SDLK_KP_0, 0, "\x1b[2~"},
        {"й", 0x0439, 0, "й"},
        {"Shift-й", 0x0439, KMOD_LSHIFT, "Й"},
        {"ё", 0x0451, 0, "ё"},
        {"Alt-й is Alt-Q", 0x0439, KMOD_LALT, "\x1bq"},
    };
    for (const auto &c : cases) {
        const std::vector<std::uint16_t> expected = Decode(c.terminal);
        // Stops the test before expected[0] is read from an empty result.
        ASSERT_EQ(expected.size(), 1u) << c.name;
        EXPECT_EQ(SdlKeyToBios(c.sym, c.mod), expected[0]) << c.name;
    }
}

} // namespace
