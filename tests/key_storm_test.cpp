// Key storms: random keys through the headless back-end against the whole
// program, session after session in one process, with a text loaded, the
// printer writing into a file and the Page View on a headless surface.
//
// After every command only the desktop (and the information panel while a
// text is loaded) may be on the screen; every session must end, by Esc or
// " Конец " once its keys run out, or by a break or a termination injected
// at a random key; the exit handler must have run (page store gone, the
// right last line); and an orderly end must leave the screen exactly as it
// was before start-up. The seed is printed with every failure;
// PFBK_STORM_SEED=N replays a run.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "base/cp866.h"
#include "base/halt.h"
#include "document/loaded_text.h"
#include "document/page_store.h"
#include "output/printer_port.h"
#include "session/graphics_state.h"
#include "session/window_set.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/halt_catch.h"
#include "support/temp_tree.h"
#include "ui/dos/dos_names.h"
#include "ui/graphics/presenter.h"
#include "ui/headless.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

constexpr long StormKeys = 50000;   // random keys of one run, over all sessions
constexpr int EscapesAllowed = 400; // Escs after a session's keys ran out

struct StormStuck : std::runtime_error {
    StormStuck() : std::runtime_error("the program does not leave after Esc after Esc") {}
};

// The keys a user can press, the common ones more often.
std::uint16_t RandomKey(std::mt19937 &rng) {
    static const std::uint16_t often[] = {
        Key::Enter, Key::Enter, Key::Enter, Key::Down,      Key::Down, Key::Up,
        Key::Right, Key::Left,  Key::Tab,   Key::Space,     Key::Esc,  Key::PgDn,
        Key::PgUp,  Key::Home,  Key::End,   Key::Backspace, Key::Del,  Key::ShiftTab};
    static const std::uint16_t rare[] = {
        Key::Ins,      Key::CtrlHome, Key::CtrlEnd, Key::CtrlLeft, Key::CtrlRight,
        Key::CtrlPgUp, Key::CtrlPgDn, Key::F1,      Key::F10,      0x3C00, // F2
        0x1000,        0x2000,        0x0300,       0x8500}; // Alt-Q, Alt-D, Ctrl-@, F11
    // The menus' hot letters; " Конец " is left to the arrows and Enter.
    const std::string hot = "PFТЗПВСРУЕАтзпвсруеа"_cp;
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
    case 1:
    case 2:
    case 3:
        return often[std::uniform_int_distribution<std::size_t>(0, std::size(often) - 1)(rng)];
    case 4:
        return rare[std::uniform_int_distribution<std::size_t>(0, std::size(rare) - 1)(rng)];
    case 5:
        return Key::Char(static_cast<std::uint8_t>(
            hot[std::uniform_int_distribution<std::size_t>(0, hot.size() - 1)(rng)]));
    case 6: // digits, for the number fields
        return Key::Char(
            static_cast<std::uint8_t>('0' + std::uniform_int_distribution<int>(0, 9)(rng)));
    case 7: // any character, the drive letters and the letter jumps included
        return Key::Char(
            static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0x20, 0xFF)(rng)));
    case 8:
        return Key::Ctrl(static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(rng)));
    default: // whatever a 16-bit code can be
        return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 0xFFFF)(rng));
    }
}

// One storm: its random source, the keys left, and what it checks.
struct Storm {
    std::mt19937 rng;
    long keysLeft = 0; // of the current session
    long stopAt = -1;  // key of the session at which a stop is signalled
    int stopCode = 0;  // 255 a break, else a termination code
    int escapes = 0;
    long keysPressed = 0; // over the whole run
    long commands = 0;
    std::string workDos; // the working directory as the file list names it
    std::string failure; // the first broken invariant
};
Storm *Current = nullptr;

void Fail(const std::string &what) {
    if (Current->failure.empty()) Current->failure = what;
}

const char *const CommandWindowNames[] = {"About", "Error",   "Directory", "Modes",
                                          "Print", "Booklet", "Prompt",    "Wait"};
Window *const CommandWindows[] = {&AboutWindow, &ErrorWindow,   &DirectoryWindow, &ModesWindow,
                                  &PrintWindow, &BookletWindow, &PromptWindow,    &WaitWindow};

// After every command: the desktop, and the information panel exactly
// while a text is loaded; nothing else.
void AfterCommand(long command) {
    ++Current->commands;
    for (std::size_t i = 0; i < std::size(CommandWindows); ++i)
        if (WindowIsShown(*CommandWindows[i]))
            Fail(std::string(CommandWindowNames[i]) + " window left after command " +
                 std::to_string(command));
    const bool info = WindowIsShown(InfoWindow);
    if (!WindowIsShown(DesktopWindow))
        Fail("desktop gone after command " + std::to_string(command));
    if (ShownWindowCount() != 1 + (info ? 1 : 0))
        Fail(std::to_string(ShownWindowCount()) + " windows after command " +
             std::to_string(command));
    if (info == Document.NoTextLoaded)
        Fail("information panel " + std::string(info ? "shown without" : "missing with") +
             " a text after command " + std::to_string(command));
}

// The file list may show the working directory and what lies below it;
// anywhere else the storm takes it away again, so that nothing outside is
// ever loaded.
bool ListOutsideWorkDir() {
    if (!WindowIsShown(DirectoryWindow) || TopWindow() != DirectoryWindow) return false;
    return ScreenTextCp866(DirectoryWindow->y2, DirectoryWindow->x1, DirectoryWindow->x2)
               .find(Current->workDos) == std::string::npos;
}

bool AtTheBar() {
    const Window top = TopWindow();
    return (top == DesktopWindow || top == InfoWindow) && OpenMenuLevelCount(MainMenu) <= 1;
}

void OnKeyWanted() {
    // No operation may pile windows up: the deepest is a message over a
    // dialog over the panel over the desktop.
    if (ShownWindowCount() > 5) Fail(std::to_string(ShownWindowCount()) + " windows shown at once");
    if (!Current->failure.empty()) throw StormStuck(); // stop the session at once
    if (ListOutsideWorkDir()) {
        HeadlessPushKey(Key::Esc);
        return;
    }
    if (Current->keysLeft > 0) {
        if (--Current->keysLeft == Current->stopAt) {
            if (Current->stopCode == 255)
                SignalBreak();
            else
                SignalTerminate(Current->stopCode);
        }
        ++Current->keysPressed;
        std::uint16_t key = RandomKey(Current->rng);
        // Esc on the bar ends the program: mostly another key there, so
        // that a session gets deep into the commands.
        while (key == Key::Esc && AtTheBar() && Current->rng() % 20 != 0)
            key = RandomKey(Current->rng);
        HeadlessPushKey(key);
        return;
    }
    if (++Current->escapes > EscapesAllowed) throw StormStuck();
    HeadlessPushKey(Key::Esc);
}

// Stands for a process that hangs without reading a key.
extern "C" void Watchdog(int) {
    const char msg[] = "key storm: no key read for 60 s, the program hangs\n";
    [[maybe_unused]] ssize_t r = write(2, msg, sizeof msg - 1);
    std::abort();
}

class KeyStorm : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = tree.root;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // A text of 95 pages (three booklets), a binary file, a directory
        // with a text and an empty one.
        std::ofstream text("STORM.TXT", std::ios::binary);
        for (int i = 1; i <= 95 * 53; ++i)
            text << "Line " << i << (i % 7 == 0 ? "\tтабуляция" : "") << (i % 301 == 0 ? "\f" : "")
                 << "\r\n";
        text.close();
        std::ofstream("PROG.EXE") << "MZ";
        std::filesystem::create_directory("SUB");
        std::ofstream("SUB/SMALL.TXT") << "a\r\nb\r\n";
        std::filesystem::create_directory("EMPTY");
        workDos = DosPathOnDrive('C', std::filesystem::current_path().string());
        // Only the headless surface: no window may open on a desktop.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        signal(SIGALRM, Watchdog);
    }
    void TearDown() override {
        alarm(0);
        MainLoopCommandHook = nullptr;
        HeadlessOnEmpty(nullptr);
        UseGraphicsPresenter(nullptr);
        GraphicsDriver = 0;
        std::filesystem::current_path(old);
    }

    // The screen a new process finds: whatever the shell had there.
    static void ScribbleScreen(std::mt19937 &rng) {
        for (int r = 1; r <= ScreenRows; ++r)
            for (int c = 1; c <= ScreenCols; ++c)
                CellAt(c, r) =
                    Cell{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        Video.cursorX = 1 + static_cast<int>(rng() % ScreenCols);
        Video.cursorY = 1 + static_cast<int>(rng() % ScreenRows);
    }

    // One session, as one run of the program; gives the exit code.
    int Session(Storm &st) {
        Document = LoadedText();
        UseHeadlessBackend();
        HeadlessClearKeys();
        FlushKeyboard();
        EXPECT_TRUE(PrinterOpenAtStartUp(dir + "/OUT.PRN"));
        InitProgram();
        ScribbleScreen(st.rng);
        const VideoState before = Video;

        const CommandLine cl = ParseCommandLine({"STORM.TXT"});
        int code = -1;
        // The buffer start-up would allocate once for the run.
        ScreenSaveBuffer = saveBuffer;
        try {
            StartUp(cl.run);
            // A machine with graphics: the Page View on the headless surface.
            UseGraphicsPresenter(&HeadlessGraphicsPresenter);
            RegisterGraphicsDriverAndFonts();
            GraphicsDriver = 3;
            GraphicsMode = 1;
            RunMainLoop();
            ShutDown();
            if (std::memcmp(Video.cells, before.cells, sizeof before.cells) != 0)
                Fail("the screen after the end is not the screen before start-up");
            if (Video.cursorX != before.cursorX || Video.cursorY != before.cursorY)
                Fail("the cursor is not back where it was");
            if (ShownWindowCount() != 0) Fail("windows left after shutdown");
            Halt(0);
        } catch (const HaltCalled &h) {
            code = h.code;
        } catch (const StormStuck &s) {
            Fail(s.what());
        }
        // Whatever the way out, the exit handler has run.
        if (code >= 0) {
            if (PageStoreCreated() || std::filesystem::exists(PageStoreFileName))
                Fail("the page store outlived the program");
            const std::string last = HeadlessConsoleOutput();
            const std::string farewell = "Thank you for using this program!";
            const std::string internal = "Internal error, call for Tobrin Works!";
            const std::string &want = code == 0 ? farewell : internal;
            const std::string &other = code == 0 ? internal : farewell;
            if (last.find(want) == std::string::npos || last.find(other) != std::string::npos)
                Fail("exit code " + std::to_string(code) + " with the last line '" + last + "'");
        }
        // What the end of the process would take with it.
        while (ShownWindowCount() > 0)
            HideTopWindow();
        if (PageStoreCreated()) DisposePageStore();
        DisposeMenu(MainMenu);
        return code;
    }

    TempTree tree{"pfbk-storm"};
    std::string dir;
    std::filesystem::path old;
    std::string workDos;
    std::uint8_t saveBuffer[4096];
};

TEST_F(KeyStorm, ThousandsOfRandomKeysLeaveEveryWindowAndEveryEndClean) {
    unsigned seed = std::random_device{}();
    if (const char *s = std::getenv("PFBK_STORM_SEED"))
        seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    std::printf("key storm seed %u (PFBK_STORM_SEED=%u replays it)\n", seed, seed);
    SCOPED_TRACE("PFBK_STORM_SEED=" + std::to_string(seed));

    Storm st;
    st.rng.seed(seed);
    st.workDos = workDos;
    Current = &st;
    MainLoopCommandHook = AfterCommand;
    HeadlessOnEmpty(OnKeyWanted);

    int sessions = 0, orderly = 0, stopped = 0;
    const auto start = std::chrono::steady_clock::now();
    while (st.keysPressed < StormKeys && st.failure.empty()) {
        alarm(60);
        st.keysLeft = std::uniform_int_distribution<long>(50, 3000)(st.rng);
        st.escapes = 0;
        st.stopAt = -1;
        if (st.rng() % 4 == 0) { // a quarter of the sessions end by Ctrl-Break, SIGTERM or SIGHUP
            st.stopAt = std::uniform_int_distribution<long>(0, st.keysLeft - 1)(st.rng);
            const int codes[] = {255, 128 + SIGTERM, 128 + SIGHUP};
            st.stopCode = codes[st.rng() % 3];
        }
        const bool stopping = st.stopAt >= 0;
        const int code = Session(st);
        ++sessions;
        if (!st.failure.empty()) break;
        if (stopping && code != 0) {
            ++stopped;
            EXPECT_EQ(code, st.stopCode);
        } else {
            ++orderly; // a stop not reached before the session ended
            EXPECT_EQ(code, 0);
        }
    }
    alarm(0);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld keys, %ld commands, %d sessions (%d orderly, %d stopped) in %.1f s\n",
                st.keysPressed, st.commands, sessions, orderly, stopped, secs);
    EXPECT_EQ(st.failure, "") << "after " << st.keysPressed << " keys, session " << sessions;
    EXPECT_GT(orderly, 0);
    Current = nullptr;
}

} // namespace
