#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "base/cp866.h"
#include "base/halt.h"
#include "session/messages.h"
#include "session/window_set.h"
#include "tests/support/halt_catch.h"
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

    auto row = [](int r, int c1, int c2) {
        std::string s;
        for (int c = c1; c <= c2; ++c)
            s.push_back(static_cast<char>(shown.cells[r - 1][c - 1].ch));
        return Cp866ToUtf8(s);
    };
    EXPECT_EQ(row(10, 36, 43), " ОШИБКА ");
    EXPECT_EQ(row(12, 20, 60), "          Не могу открыть файл           ");
    EXPECT_EQ(row(14, 20, 59), "        Нажмите любую клавишу...        ");
    EXPECT_EQ(shown.cells[11][19].attr, 0x4E);
    EXPECT_EQ(shown.cells[10][62].attr, 0x07) << "shadow right of the box";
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
    std::string longText(45, 'x');
    ErrorBox(longText);
    EXPECT_EQ(shown.cells[11][19].ch, 'x') << "a longer text is written whole from column 20";
    ErrorBox("");
    for (int c = 20; c <= 60; ++c)
        EXPECT_EQ(shown.cells[11][c - 1].ch, ' ');
    HeadlessOnEmpty(nullptr);
}

TEST(Keyboard, ExtendedKeysAndBreak) {
    HeadlessPushKeys({Key::Up, Key::Char('a')});
    EXPECT_TRUE(KeyReady());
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
        for (char c : text)
            EXPECT_FALSE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << err << ": " << text;
    }
    EXPECT_EQ(ReasonText(ENXIO), "устройство не подключено");
    EXPECT_EQ(ReasonText(EEXIST), "файл уже есть");
    EXPECT_EQ(ReasonText(4000), "ошибка системы 4000");
}
