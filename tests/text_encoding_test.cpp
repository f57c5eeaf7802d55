// Converting texts into CP866 and telling their encodings apart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/line_wrap.h"
#include "document/text_decoder.h"
#include "document/text_encoding.h"
#include "support/sample_texts.h"

namespace {

std::string OneChar(char32_t cp) {
    char out[MaxStandInBytes];
    const int n = TextCharToCp866(cp, out);
    return n < 0 ? "(none)" : std::string(out, static_cast<std::size_t>(n));
}

TEST(TextCharTest, OwnPlacesStandInsAndNone) {
    struct Case {
        char32_t cp;
        std::string want; // "(none)": no place; empty: prints as nothing
    } cases[] = {
        {U'A', "A"},
        {U'\t', "\t"},
        {U'\f', "\f"},
        {0x1A, "\x1A"},
        {U'Ж', "\x86"},
        {U'ё', "\xF1"},
        {U'Ё', "\xF0"},
        {U'№', "\xFC"},
        {U'═', "\xCD"},
        {U'░', "\xB0"},
        {U'«', "\""},
        {U'»', "\""},
        {U'„', "\""},
        {U'“', "\""},
        {U'”', "\""},
        {U'‘', "'"},
        {U'’', "'"},
        {U'–', "-"},
        {U'—', "-"},
        {U'…', "..."},
        {0x00A0, " "},
        {U'•', "\xF9"},
        // Stand-ins: Ukrainian, Latin letters without their marks, signs.
        {U'і', "i"},
        {U'Ґ', "\x83"},
        {U'é', "e"},
        {U'Å', "A"},
        {U'ž', "z"},
        {U'ő', "o"},
        {U'ạ', "a"},
        {U'ß', "ss"},
        {U'Œ', "OE"},
        {U'ł', "l"},
        {U'€', "EUR"},
        {U'©', "(c)"},
        {U'™', "(TM)"},
        {U'≠', "<>"},
        {U'½', "1/2"},
        {U'°', "\xF8"},
        // What prints as nothing: a soft hyphen, a zero-width space, a mark.
        {0x00AD, ""},
        {0x200B, ""},
        {0x0301, ""},
        {U'⟨', "<"},
        {U'⟩', ">"},
        {U'‹', "<"},
        {U'µ', "u"},
        {U'ʼ', "'"},
        {U'✓', "\xFB"},
        {U'✔', "\xFB"},
        {U'●', "\xF9"},
        {U'○', "o"},
        {U'■', "\xFE"},
        {U'□', "\xB0"},
        {U'Ａ', "A"}, // glibc's transliteration: the full-width forms
        {U'①', "(1)"},
        {0xFE0F, ""}, // variation selectors and the emoji modifiers print as nothing
        {0xE0101, ""},
        {0x1F3FD, ""},
        // The IBM pictures of the control range are codes to a printer: no
        // place of their own in a text, a stand-in where glibc knows one.
        {U'☺', ":)"},
        {U'►', "(none)"},
        {U'⌂', "(none)"},
        {U'漢', "(none)"},
        {0x1F600, "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OneChar(c.cp), c.want) << std::hex << static_cast<unsigned>(c.cp);
}

struct Converted {
    std::string text;
    unsigned long unplaced;
};

// The bytes of a text as the loader reads them, in two blocks cut at `cut`:
// UTF-8 as it is, another encoding through the decoder into UTF-8; then
// each line (up to an LF) through the line wrap, whose CP866 forms are
// joined again. unplaced: what those print as '?'.
Converted Decode(TextEncoding e, const std::string &in, std::size_t cut) {
    std::vector<std::string> blocks;
    if (e == TextEncoding::Utf8) {
        blocks = {in.substr(0, cut), in.substr(cut)};
    } else {
        static TextDecoder d;
        TextDecoderInit(d, e);
        std::vector<std::uint8_t> out(DecodedRoom(in.size()) + 8);
        const auto *p = reinterpret_cast<const std::uint8_t *>(in.data());
        for (const auto &[from, n] : {std::pair{std::size_t{0}, cut}, {cut, in.size() - cut}}) {
            const std::size_t got = DecodeText(d, p + from, n, out.data());
            blocks.emplace_back(reinterpret_cast<char *>(out.data()), got);
        }
        const std::size_t got = DecodeTextEnd(d, out.data());
        blocks.emplace_back(reinterpret_cast<char *>(out.data()), got);
    }
    Converted c{"", 0};
    LineWrap w;
    LineWrapInit(
        w, LongLineRule::Wrap,
        [](void *ctx, const BodyLine &b) {
            auto &c = *static_cast<Converted *>(ctx);
            c.text.append(b.text, b.len);
            c.unplaced += b.marks.noPlace;
            return true;
        },
        &c);
    bool inLine = false;
    for (const std::string &block : blocks) {
        std::size_t at = 0;
        while (at < block.size()) {
            const std::size_t lf = std::min(block.find('\n', at), block.size());
            LineWrapFeed(w, reinterpret_cast<const std::uint8_t *>(block.data()) + at, lf - at,
                         TextForm::Utf8);
            inLine = true;
            if (lf < block.size()) {
                LineWrapEnd(w);
                c.text += '\n';
                inLine = false;
            }
            at = lf + 1;
        }
    }
    if (inLine) LineWrapEnd(w);
    return c;
}

TEST(TextDecoderTest, EveryEncodingGivesTheSampleWhereverTheBlocksAreCut) {
    struct Case {
        TextEncoding e;
        const char *iconvName;
        SampleFeatures f;
    } cases[] = {
        {TextEncoding::Utf8, "UTF-8", {}},
        {TextEncoding::Utf16Le, "UTF-16LE", {}},
        {TextEncoding::Utf16Be, "UTF-16BE", {}},
        {TextEncoding::Cp1251, "CP1251", {true, false}},
        {TextEncoding::Koi8r, "KOI8-R", {false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(EncodingLabel(c.e));
        // A few lines are enough to put every kind of character at a cut.
        std::string utf8, want;
        for (int k = 1; k <= 6; ++k) {
            utf8 += SampleLineUtf8(k, c.f) + "\n";
            want += ExpandTabs(SampleLineCp866(k, c.f), 8) + "\n"; // as body lines
        }
        const std::string bytes = Recode(utf8, c.iconvName);
        ASSERT_FALSE(bytes.empty());
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            const Converted got = Decode(c.e, bytes, cut);
            ASSERT_EQ(got.text, want) << "cut at " << cut;
            ASSERT_EQ(got.unplaced, 0u);
        }
    }
}

TEST(TextDecoderTest, IllFormedInputAndCharactersWithoutAPlaceBecomeQuestionMarks) {
    struct Case {
        TextEncoding e;
        std::string in, want;
        unsigned long unplaced;
    } cases[] = {
        {TextEncoding::Utf8, "a\x80z", "a?z", 1},                         // stray continuation byte
        {TextEncoding::Utf8, "\xC0\xAFz", "??z", 2},                      // overlong: two bad bytes
        {TextEncoding::Utf8, "\xED\xA0\x80z", "???z", 3},                 // a surrogate
        {TextEncoding::Utf8, "\xD0z", "?z", 1},                           // cut short by a letter
        {TextEncoding::Utf8, "ok\xE2\x80", "ok?", 1},                     // cut short by the end
        {TextEncoding::Utf8, "\xE6\xBC\xA2 \xF0\x9F\x98\x80", "?  ?", 2}, // 漢 and an emoji: wide
        {TextEncoding::Utf8, "\xEF\xBB\xBFx", "x", 0}, // a mark inside prints as nothing
        {TextEncoding::Utf16Le, std::string("\x3D\xD8\x00\xDE", 4), "?", 1}, // emoji pair
        {TextEncoding::Utf16Le, std::string("\x00\xD8x\x00", 4), "?x", 1},   // lone high
        {TextEncoding::Utf16Le, std::string("\x00\xDCx\x00", 4), "?x", 1},   // lone low
        {TextEncoding::Utf16Le, std::string("x\x00y", 3), "x?", 1},          // odd byte at the end
        {TextEncoding::Cp1251, "\x98\xAB\x85\xB9", "?\"...\xFC", 1}, // unused byte, «, …, №
        {TextEncoding::Koi8r, "\xB3\xA3\xE1\xC1", "\xF0\xF1\x80\xA0", 0}, // Ё ё А а
    };
    for (const Case &c : cases) {
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            const Converted got = Decode(c.e, c.in, cut);
            EXPECT_EQ(got.text, c.want)
                << EncodingLabel(c.e) << " case " << &c - cases << " cut " << cut;
            EXPECT_EQ(got.unplaced, c.unplaced) << &c - cases;
        }
    }
}

// Letters CP866 has no place for get stand-ins, in every encoding and
// wherever the blocks are cut; only what is left becomes '?' and is counted.
TEST(TextDecoderTest, StandInsForWhatCp866Lacks) {
    const std::string shy = "\u00AD", zwsp = "\u200B";
    struct Case {
        std::string utf8, want;
        unsigned long unplaced;
    } cases[] = {
        {"Він іде до шко" + shy + "ли. Ґанок і їжак, є. Ca" + zwsp + "fé Straße €5 → ©™ ≤≥ ×",
         "Вiн iде до школи. Ганок i їжак, є. Cafe Strasse EUR5 -> (c)(TM) <=>= x"_cp, 0},
        {"漢字 и текст", "? ?  и текст"_cp, 2}, // wide: '?' and a blank each
        {"e\u0301\u0302 x", "e x", 0},          // combining marks print as nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        for (const auto &[e, name] : {std::pair{TextEncoding::Utf8, "UTF-8"},
                                      std::pair{TextEncoding::Utf16Le, "UTF-16LE"}}) {
            const std::string bytes = Recode(c.utf8, name);
            for (std::size_t cut = 0; cut <= bytes.size(); cut += 3) {
                const Converted got = Decode(e, bytes, cut);
                EXPECT_EQ(got.text, c.want) << name << " cut " << cut;
                EXPECT_EQ(got.unplaced, c.unplaced) << name;
            }
        }
    }
    // A UTF-8 text written with the marks apart gets CP866's own й, ё and ў.
    EXPECT_EQ(Decode(TextEncoding::Utf8, "и\u0306 Е\u0308 у\u0306", 0).text, "й Ё ў"_cp);
}

TextStart Detect(const std::string &bytes, TextEncoding requested = TextEncoding::Auto) {
    return DetectTextStart(requested, reinterpret_cast<const std::uint8_t *>(bytes.data()),
                           bytes.size(), true);
}

// A short text as a user types one: prose, a capital at each sentence,
// quotes, a dash and a number sign (in ASCII for KOI8-R, which lacks them).
const std::string ThreeLines = "Привет! Как дела? Всё хорошо, спасибо.\r\n"
                               "Завтра едем на дачу — «если погода позволит».\r\n"
                               "Письмо №5 отправлено вчера вечером.\r\n";
const std::string ThreeLinesAscii = "Привет! Как дела? Всё хорошо, спасибо.\r\n"
                                    "Завтра едем на дачу - \"если погода позволит\".\r\n"
                                    "Письмо N5 отправлено вчера вечером.\r\n";
const std::string Capitals = "ГЛАВА ПЕРВАЯ\r\nВСТРЕЧА НА ВОКЗАЛЕ\r\n";
const std::string DatePlaceholder = "Укажите срок действия ключа.\n"
                                    "Можно ввести дату ИСО (ГГГГ-ММ-ДД) или число дней.\n"
                                    "ГГГГ-ММ-ДД ЧЧ:ММ\n";

// The logarithms written out are the C library's, to the last bit.
TEST(TextDetectionTest, LetterSharesCarryTheirLogarithms) {
    int total = 0;
    for (const RussianLetterShare &share : RussianLetterShares) {
        EXPECT_EQ(share.log, std::log(share.perMille / 1000.0)) << share.perMille;
        total += share.perMille;
    }
    EXPECT_NEAR(total, 1000, 10); // shares of one whole
}

TEST(TextDetectionTest, MarksUtf8AsciiAndTheCyrillicCodePages) {
    const std::string utf8 = SampleUtf8();
    const std::string noBoxes = SampleUtf8({true, false}), plain = SampleUtf8({false, true});
    // Box drawing and shades with prose, the way DOS texts were framed.
    std::string framed = Utf8ToCp866("╔════════════════════╗\r\n║ Глава первая ║\r\n╚══════"
                                     "══════════════╝\r\n░░░░▒▒▒▒▓▓▓▓\r\n");
    struct Case {
        const char *what;
        std::string bytes;
        TextEncoding want;
        std::size_t bom;
    } cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, TextEncoding::Utf8, 3},
        {"UTF-8", utf8, TextEncoding::Utf8, 0},
        {"UTF-16LE with a mark", Recode(utf8, "UTF-16"), TextEncoding::Utf16Le, 2},
        {"UTF-16BE with a mark", "\xFE\xFF" + Recode(utf8, "UTF-16BE"), TextEncoding::Utf16Be, 2},
        {"ASCII", "plain text\r\nonly\r\n", TextEncoding::Cp866, 0},
        {"CP866 prose", SampleCp866CrLf(), TextEncoding::Cp866, 0},
        {"CP866 without boxes", SampleCp866CrLf({true, false}), TextEncoding::Cp866, 0},
        {"CP866 framed", framed, TextEncoding::Cp866, 0},
        {"CP1251", Recode(noBoxes, "CP1251"), TextEncoding::Cp1251, 0},
        {"KOI8-R", Recode(plain, "KOI8-R"), TextEncoding::Koi8r, 0},
        // A few bytes that fit no character leave a UTF-8 text UTF-8.
        {"UTF-8 with a Latin-1 letter", "Caf\xE9 " + utf8, TextEncoding::Utf8, 0},
        {"UTF-8 with an overlong form", utf8 + "\xC0\xAF", TextEncoding::Utf8, 0},
        {"UTF-8 with a surrogate", "\xED\xA0\x80" + utf8, TextEncoding::Utf8, 0},
        {"UTF-8 with a byte FF", utf8 + "\xFF", TextEncoding::Utf8, 0},
        // Three lines are enough to tell the code pages by their letters,
        // capitals and signs included.
        {"3 lines CP1251", Recode(ThreeLines, "CP1251"), TextEncoding::Cp1251, 0},
        {"3 lines KOI8-R", Recode(ThreeLinesAscii, "KOI8-R"), TextEncoding::Koi8r, 0},
        {"3 lines CP866", Utf8ToCp866(ThreeLines), TextEncoding::Cp866, 0},
        {"capitals CP1251", Recode(Capitals, "CP1251"), TextEncoding::Cp1251, 0},
        {"capitals KOI8-R", Recode(Capitals, "KOI8-R"), TextEncoding::Koi8r, 0},
        {"capitals CP866", Utf8ToCp866(Capitals), TextEncoding::Cp866, 0},
        // Capitals that CP866 reads as a frame do not make a CP1251 text CP866.
        {"CP1251 with a date placeholder", Recode(DatePlaceholder, "CP1251"), TextEncoding::Cp1251,
         0},
        {"CP866 with a date placeholder", Utf8ToCp866(DatePlaceholder), TextEncoding::Cp866, 0},
        // Without a mark, UTF-16 is told by where its NULs fall.
        {"UTF-16LE without a mark", Recode(utf8, "UTF-16LE"), TextEncoding::Utf16Le, 0},
        {"UTF-16BE without a mark", Recode(utf8, "UTF-16BE"), TextEncoding::Utf16Be, 0},
        {"UTF-16LE in English", Recode("Plain English.\n", "UTF-16LE"), TextEncoding::Utf16Le, 0},
        {"UTF-16LE of 3 lines", Recode(ThreeLines, "UTF-16LE"), TextEncoding::Utf16Le, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const TextStart s = Detect(c.bytes);
        EXPECT_EQ(EncodingLabel(s.encoding), std::string(EncodingLabel(c.want)));
        EXPECT_EQ(s.bomBytes, c.bom);
    }
}

// One line, one word: decided on their letters in each code page, and told
// as a guess where the letters are few. A CP1251 line of capitals that
// CP866 reads as box drawing (ГГГГ-ММ-ДД as ├├├├-╠╠-──) is Russian.
TEST(TextDetectionTest, OneLineAndOneWordTextsInEachEncoding) {
    const char *texts[] = {
        "Мама мыла раму",
        "Привет",
        "Можно ввести дату ИСО (ГГГГ-ММ-ДД)",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "ВНИМАНИЕ",
        "Ёжик в тумане",
        "Срок: ГГГГ-ММ-ДД\n",
        "Введите ваш пароль:\n",
        "Ошибка",
        "Да",
    };
    struct Page {
        const char *iconvName;
        TextEncoding want;
    } pages[] = {
        {"CP866", TextEncoding::Cp866},      {"CP1251", TextEncoding::Cp1251},
        {"KOI8-R", TextEncoding::Koi8r},     {"UTF-8", TextEncoding::Utf8},
        {"UTF-16LE", TextEncoding::Utf16Le}, {"UTF-16BE", TextEncoding::Utf16Be},
    };
    for (const char *text : texts)
        for (const Page &page : pages) {
            SCOPED_TRACE(std::string(text) + " in " + page.iconvName);
            const TextStart s = Detect(Recode(text, page.iconvName));
            EXPECT_EQ(EncodingLabel(s.encoding), std::string(EncodingLabel(page.want)));
        }
    // A word is a guess in each code page (its letters could be another's;
    // UTF's characters could hardly be chance), a few lines are not.
    for (const Page &page : pages) {
        SCOPED_TRACE(page.iconvName);
        const bool codePage = page.want == TextEncoding::Cp866 ||
                              page.want == TextEncoding::Cp1251 || page.want == TextEncoding::Koi8r;
        EXPECT_EQ(Detect(Recode("Ошибка", page.iconvName)).guessed, codePage);
        EXPECT_FALSE(Detect(Recode(ThreeLines, page.iconvName)).guessed);
    }
}

// The sample may end inside a character: that is no bad byte, unless the
// text itself ends there.
TEST(TextDetectionTest, ACharacterCutByTheEndOfTheSampleIsNoBadByte) {
    const std::string cut = SampleUtf8().substr(0, 1000) + "\xD0";
    const auto *p = reinterpret_cast<const std::uint8_t *>(cut.data());
    EXPECT_EQ(DetectTextStart(TextEncoding::Auto, p, cut.size(), false).encoding,
              TextEncoding::Utf8);
    const std::string latin1 = "\xE9t\xE9 \xE0 Paris\r\n"; // no character of two bytes
    EXPECT_EQ(Detect(latin1).encoding, TextEncoding::Cp866);
}

TEST(TextDetectionTest, ARequestedEncodingIsTakenWithItsMarkDropped) {
    struct Case {
        TextEncoding requested;
        std::string bytes;
        TextEncoding want;
        std::size_t bom;
    } cases[] = {
        {TextEncoding::Cp866, "\xEF\xBB\xBFx", TextEncoding::Cp866, 0},
        {TextEncoding::Utf8, "\xEF\xBB\xBFx", TextEncoding::Utf8, 3},
        {TextEncoding::Utf8, "x", TextEncoding::Utf8, 0},
        {TextEncoding::Utf16Le, "\xFE\xFF\x00x", TextEncoding::Utf16Be, 2},
        {TextEncoding::Utf16Le, "x\x00", TextEncoding::Utf16Le, 0},
        {TextEncoding::Koi8r, Utf8ToCp866("Привет"), TextEncoding::Koi8r, 0},
    };
    for (const Case &c : cases) {
        const TextStart s = Detect(c.bytes, c.requested);
        EXPECT_EQ(EncodingLabel(s.encoding), std::string(EncodingLabel(c.want))) << &c - cases;
        EXPECT_EQ(s.bomBytes, c.bom) << &c - cases;
    }
}

} // namespace
