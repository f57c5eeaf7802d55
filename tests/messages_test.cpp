#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/cp866.h"
#include "base/halt.h"
#include "session/messages.h"
#include "session/operator.h"
#include "session/screen_operator.h"
#include "session/window_set.h"
#include "tests/support/halt_catch.h"
#include "tests/support/screen_text.h"
#include "tests/support/work_dir.h"
#include "ui/headless.h"
#include "ui/keyboard.h"
#include "ui/keys.h"

TEST(ErrorBox, LayoutColoursAndTheKeyGivenBack) {
    EnsureWindowSet();
    VideoState before = Video;
    // Inspect the screen at the moment the box waits for its key.
    static VideoState shown;
    struct Peek {
        static void Hook() {
            shown = Video;
            HeadlessPushKey(Key::F1);
        }
    };
    HeadlessOnEmpty(Peek::Hook);
    EXPECT_EQ(ErrorBox("Не могу открыть файл"_cp), Key::F1);
    HeadlessOnEmpty(nullptr);

    EXPECT_EQ(WindowText(shown, {19, 10, 61, 15}), R"(
╔════════════════ ОШИБКА ═════════════════╗
║                                         ║
║          Не могу открыть файл           ║
║                                         ║
║        Нажмите любую клавишу...         ║
╚═════════════════════════════════════════╝
)");
    // The box in its colours (.), with the shadow's (s) to its right and
    // below, a cell of the screen around.
    EXPECT_EQ(WindowAttrs(shown, {18, 9, 63, 16}, {{0x4E, '.'}, {0x07, 's'}}), R"(
ssssssssssssssssssssssssssssssssssssssssssssss
s...........................................ss
s...........................................ss
s...........................................ss
s...........................................ss
s...........................................ss
s...........................................ss
ssssssssssssssssssssssssssssssssssssssssssssss
)");
    EXPECT_EQ(shown.cursor, CursorShape::Hidden);
    EXPECT_EQ(0, std::memcmp(before.cells, Video.cells, sizeof Video.cells));
}

TEST(ErrorBox, LongAndEmptyMessages) {
    EnsureWindowSet();
    static VideoState shown;
    struct Peek {
        static void Hook() {
            shown = Video;
            HeadlessPushKey(Key::Esc);
        }
    };
    HeadlessOnEmpty(Peek::Hook);
    // 45 characters exceed the 41 columns, so no blanks are left to centre with.
    std::string longText(45, 'x');
    ErrorBox(longText);
    EXPECT_EQ(shown.cells[11][19].ch, 'x') << "a longer text is written whole from column 20";
    ErrorBox("");
    for (int c = 20; c <= 60; ++c)
        EXPECT_EQ(shown.cells[11][c - 1].ch, ' ');
    HeadlessOnEmpty(nullptr);
}

// A warning that is no failure (what a queue's driver does, a font that is
// not installed) is kept while the command runs and shown after it, each
// once, broken between words, in a box of its own.
TEST(NoteBox, WarningsAreShownOnceTheCommandIsOver) {
    EnsureWindowSet();
    UseOperator(nullptr);
    const VideoState before = Video;
    static std::vector<VideoState> shown;
    shown.clear();
    struct Peek {
        static void Hook() {
            shown.push_back(Video);
            HeadlessPushKey(Key::F1); // an extended key is read whole
        }
    };
    const std::string sides = "очередь CUPS beta: печать на одной стороне (sides=one-sided): "
                              "обороты выйдут отдельными листами";
    WarnOperator(sides);
    WarnOperator("PDF: шрифта «No Such Mono» нет, текст набран шрифтом «DejaVu Sans Mono»");
    WarnOperator(sides);
    EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0) << "not while it runs";
    HeadlessOnEmpty(Peek::Hook);
    ShowKeptNotes();
    HeadlessOnEmpty(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(WindowText(shown[0], {19, 10, 61, 15}), R"(
╔═══════════════ ВНИМАНИЕ ════════════════╗
║ очередь CUPS beta: печать на одной      ║
║ стороне (sides=one-sided): обороты      ║
║ выйдут отдельными листами               ║
║        Нажмите любую клавишу...         ║
╚═════════════════════════════════════════╝
)");
    EXPECT_EQ(WindowText(shown[1], {19, 10, 61, 15}), R"(
╔═══════════════ ВНИМАНИЕ ════════════════╗
║ PDF: шрифта "No Such Mono" нет, текст   ║
║ набран шрифтом "DejaVu Sans Mono"       ║
║                                         ║
║        Нажмите любую клавишу...         ║
╚═════════════════════════════════════════╝
)");
    EXPECT_EQ(std::memcmp(before.cells, Video.cells, sizeof Video.cells), 0);
    HeadlessOnEmpty(Peek::Hook);
    ShowKeptNotes(); // nothing kept: no box
    HeadlessOnEmpty(nullptr);
    EXPECT_EQ(shown.size(), 2u);
}

TEST(Keyboard, ExtendedKeysAndBreak) {
    HeadlessPushKeys({Key::Up, Key::Char('a')});
    EXPECT_TRUE(KeyReady());
    // An extended key takes two reads, 0 and then its scan code, and KeyReady must stay true
    // between them.
    EXPECT_EQ(ReadKeyChar(), 0);
    EXPECT_TRUE(KeyReady());
    EXPECT_EQ(ReadKeyChar(), 0x48);
    EXPECT_EQ(ReadKeyCode() & 0xFF, 'a');
    EXPECT_FALSE(KeyReady());
    SignalBreak();
    try {
        ReadKeyChar();
        FAIL() << "a pending break ends the program";
    } catch (const HaltCalled &h) {
        EXPECT_EQ(h.code, 255);
    }
}

// Every reason the system can give is said in the program's words, never in
// the system's English.
TEST(ReasonText, EveryErrnoInRussian) {
    for (int err = 1; err < 134; ++err) {
        const std::string text = ReasonText(err);
        EXPECT_FALSE(text.empty()) << err;
        // The text is UTF-8, where no byte of a Cyrillic letter falls in the ASCII range, so a
        // match here is a real Latin letter.
        for (char c : text)
            EXPECT_FALSE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << err << ": " << text;
    }
    EXPECT_EQ(ReasonText(ENXIO), "устройство не подключено");
    EXPECT_EQ(ReasonText(EEXIST), "файл уже есть");
    EXPECT_EQ(ReasonText(4000), "ошибка системы 4000");
}
