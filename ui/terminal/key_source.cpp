/*
 * Turns bytes from the tty into key codes. KeySourcePoll loops: it takes a decoded key if there is
 * one, else waits for input, which ReadInput passes through KeySourceFeed to the shared decoder.
 * lastByteMs, set at each feed, tells how long an unfinished sequence has been held.
 * KeySourceStart must come first, as it sets the descriptor, the hooks and the decoder.
 */
#include "ui/terminal/key_source.h"

#include <csignal>

#include "base/halt.h"
#include "base/monotonic_clock.h"
#include "ui/keys.h"
#include "ui/terminal/terminal_query.h"
#include "ui/terminal/tty_input.h"

namespace {

KeyDecoder decoder{};
int inFd = 0;
long long lastByteMs = 0;
KeySourceHooks hooks{nullptr, nullptr};

void HungUp() {
    // 128 plus the signal number is the shell's exit status for a process ended by that signal.
    SignalTerminate(128 + SIGHUP);
}

// A decoded key, if one is waiting; a decoded Ctrl-Break is handed on.
bool TakeDecoded(std::uint16_t &code) {
    DecodedKey k;
    while (KeyDecoderNext(decoder, k)) {
        if (k.kind == DecodedKind::Break) {
            SignalBreak();
            return false;
        }
        // Esc still answers: it leaves a view or a dialog the user cannot see.
        if (hooks.dropKeys && hooks.dropKeys() && k.code != Key::Esc) continue;
        code = k.code;
        return true;
    }
    return false;
}

// Reads what is waiting; false when the terminal has gone.
bool ReadInput() {
    std::uint8_t buf[512];
    for (;;) {
        const long n = TtyReadAvailable(inFd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        NoteTerminalInput(buf, static_cast<std::size_t>(n));
        KeySourceFeed(buf, static_cast<std::size_t>(n));
        // A short read means the waiting bytes are used up; a full buffer may have left more
        // behind.
        if (static_cast<std::size_t>(n) < sizeof buf) return true;
    }
}

} // namespace

void KeySourceStart(int fd, const std::vector<KeySequence> &terminalSequences, KeySourceHooks h) {
    inFd = fd;
    hooks = h;
    KeyDecoderInit(decoder, terminalSequences);
}

void KeySourceFeed(const std::uint8_t *bytes, std::size_t n) {
    KeyDecoderFeed(decoder, bytes, n);
    lastByteMs = MonotonicMs();
}

bool KeySourcePoll(std::uint16_t &code, int timeoutMs) {
    const long long start = MonotonicMs();
    for (;;) {
        if (BreakPending() || TerminatePending() != 0) return false;
        if (TakeDecoded(code)) return true;
        // TakeDecoded also returns false after handing on a Ctrl-Break, so the break is looked for
        // again before waiting.
        if (BreakPending()) return false;

        const long long now = MonotonicMs();
        const long elapsed = static_cast<long>(now - start);
        long wait = timeoutMs < 0 ? -1 : (timeoutMs > elapsed ? timeoutMs - elapsed : 0);
        if (KeyDecoderWaiting(decoder)) {
            const long hold = KeyDecoderHoldsLoneEsc(decoder) ? EscDelayMs : SequenceDelayMs;
            const long since = static_cast<long>(now - lastByteMs);
            if (since >= hold) {
                // The hold has run out: the decoder is told to stop waiting, and the next turn
                // takes whatever key that yields.
                KeyDecoderTimeout(decoder);
                continue;
            }
            // The nearer limit wins: with 70 ms left for the caller and a lone Esc 10 ms old, the
            // wait is 25 - 10 = 15 ms.
            if (wait < 0 || hold - since < wait) wait = hold - since;
        }

        switch (TtyWaitInput(inFd, static_cast<int>(wait))) {
        case TtyWait::Input:
            if (!ReadInput()) {
                HungUp();
                return false;
            }
            break;
        case TtyWait::Woken:
            if (hooks.onWake) hooks.onWake();
            break;
        case TtyWait::HangUp:
            HungUp();
            return false;
        case TtyWait::Timeout:
            // The wait may have been cut short for a held sequence, so the caller's full time is
            // checked. A sequence still held keeps the loop going past that time until it is
            // settled.
            if (timeoutMs >= 0 && static_cast<long>(MonotonicMs() - start) >= timeoutMs &&
                !KeyDecoderWaiting(decoder))
                return false;
            // A poll with no time to wait leaves a held sequence in the decoder for a later call.
            if (timeoutMs == 0) return false;
            break;
        }
    }
}
