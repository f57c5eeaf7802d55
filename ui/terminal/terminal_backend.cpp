/*
 * Fills a Backend table with functions that hand drawing to the presenter and key reads to the key
 * source, and runs the start and end of the terminal session around them. UseTerminalBackend
 * brings the parts up in a fixed order and undoes what it began when the presenter refuses. After
 * that started and ended steer the rest: once ended is set, drawing calls return at once, while
 * key polling, delays and the clock go on.
 */
#include "ui/terminal/terminal_backend.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/cp866.h"
#include "base/halt.h"
#include "base/monotonic_clock.h"
#include "base/write_all.h"
#include "ui/backend.h"
#include "ui/console.h"
#include "ui/terminal/error_log.h"
#include "ui/terminal/key_source.h"
#include "ui/terminal/presenter.h"
#include "ui/terminal/terminal_state.h"
#include "ui/terminal/terminfo_strings.h"
#include "ui/terminal/tty_guard.h"
#include "ui/terminal/tty_input.h"

namespace {

bool started = false;
bool ended = false;
std::string failure;

// The flag is taken even after the screen has ended, so a late resize is forgotten instead of
// being painted over the shell.
void TakeResize() {
    if (TtyGuardTakeResize() && !ended) PresenterResize();
}

void OnWake() {
    // Drained before the resize flag is read: a signal landing in between leaves its byte in the
    // pipe and wakes the next wait.
    TtyGuardDrainWake();
    TakeResize();
}

bool DropKeys() {
    return !ended && PresenterTooSmall();
}

void Present() {
    if (ended) return;
    TakeResize();
    PresenterDraw(false);
}

bool PollKey(std::uint16_t &code, int timeoutMs) {
    return KeySourcePoll(code, timeoutMs);
}

void Delay(int ms) {
    const long long until = MonotonicMs() + (ms > 0 ? ms : 0);
    for (;;) {
        const long long now = MonotonicMs();
        // A wake for a break or an end request comes back to this test and cuts the delay short. A
        // resize only uses up time: woken 30 ms into Delay(100), the next wait is 70 ms.
        if (now >= until || TerminatePending() != 0 || BreakPending()) return;
        if (TtyWaitWake(static_cast<int>(until - now)) == TtyWait::Woken) OnWake();
    }
}

// The presenter flushes its output at the end of every update, so the bell
// cannot land inside a half-written sequence.
void Bell() {
    WriteAll(STDOUT_FILENO, "\a", 1);
}

std::uint64_t Now() {
    return static_cast<std::uint64_t>(MonotonicMs());
}

void EndProgramScreen() {
    if (!started || ended) return;
    PresenterEnd();
    SendErrorsBack();
    TtyGuardScreenActive(false);
    TtyGuardKeyReadModes(); // FatalStop still waits for a key on the shell's screen
    ConsoleSink = TerminalWriteText;
    ended = true;
}

// However the process ends, the shell gets its screen and modes back.
void EndAtExit() {
    if (started && !ended) {
        PresenterEnd();
        SendErrorsBack();
        TtyGuardScreenActive(false);
        ended = true;
    }
    TtyGuardRestoreModes();
}

void CellSize(int &cols, int &rows) {
    TakeResize();
    PresenterCellSize(cols, rows);
}

void PresentCells(const CanvasCell *cells, int cols, int rows) {
    if (ended) return;
    TakeResize();
    PresenterShowCells(cells, cols, rows);
}

const Backend Terminal = {Present, PollKey,          Delay,    Bell,
                          Now,     EndProgramScreen, CellSize, PresentCells};

bool Fail(const std::string &why) {
    failure = why;
    std::fprintf(stderr, "pfbk: %s\n", why.c_str());
    return false;
}

} // namespace

bool UseTerminalBackend() {
    if (started) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return Fail("нужен терминал: стандартный ввод и вывод должны быть терминалом");
    if (!TtyGuardStart(STDIN_FILENO)) return Fail("не удаётся прочитать режимы терминала");
    // From here on a library's message would be written over the screen.
    SendErrorsToLog();
    std::string why;
    if (!PresenterStart(why)) {
        // Standard error goes back first, so that Fail's message does not end up in the log.
        SendErrorsBack();
        TtyGuardRestoreModes();
        return Fail(why);
    }
    TtyGuardSetLeaveBytes(TerminfoLeaveBytes());
    TtyGuardScreenActive(true);
    KeySourceStart(STDIN_FILENO, TerminfoKeySequences(), KeySourceHooks{OnWake, DropKeys});
    PresenterSettleColours();
    PresenterResize();
    // Exit handlers run last registered first, so this one leaves the screen before the handler
    // from TtyGuardStart restores the modes.
    std::atexit(EndAtExit);
    KeepTeardownAtHalt();
    started = true;
    ended = false;
    UseBackend(&Terminal);
    return true;
}

const std::string &TerminalBackendFailure() {
    return failure;
}

void TerminalWriteText(const std::string &cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (unsigned char b : cp866) {
        // Backspace and bell stay controls too; other bytes are converted one at a time, so 0x80
        // becomes the two bytes D0 90.
        if (b == '\n' || b == '\r' || b == '\t' || b == 0x08 || b == 0x07)
            out += static_cast<char>(b);
        else
            out += Cp866ToUtf8(std::string(1, static_cast<char>(b)));
    }
    WriteAll(STDOUT_FILENO, out.data(), out.size());
}

bool TerminalScreenUp() {
    return started && !ended && PresenterActive();
}
