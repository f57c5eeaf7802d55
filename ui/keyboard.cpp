#include "ui/keyboard.h"

#include "base/halt.h"
#include "ui/backend.h"
#include "ui/keys.h"

namespace {
// Scan code of an extended key whose character 0 was given by ReadKeyChar.
int heldScan = -1;

bool Poll(std::uint16_t &code, int timeoutMs) {
    if (!ActiveBackend) return false;
    return ActiveBackend->pollKey(code, timeoutMs);
}

// One key from the back-end, waiting for it; the screen is shown first.
std::uint16_t WaitKey() {
    // Without a back-end no key can ever come; waiting would never end.
    if (!ActiveBackend) Halt(255);
    for (;;) {
        CheckPendingStop();
        PresentNow();
        std::uint16_t code = 0;
        if (Poll(code, -1)) {
            CheckPendingStop();
            return code;
        }
    }
}

// A key read ahead by KeyReady.
bool havePeeked = false;
std::uint16_t peeked = 0;
} // namespace

bool KeyReady() {
    if (heldScan >= 0 || havePeeked) return true;
    if (BreakPending() || TerminatePending() != 0) return true;
    PresentIfDue();
    std::uint16_t code = 0;
    if (Poll(code, 0)) {
        peeked = code;
        havePeeked = true;
        return true;
    }
    return false;
}

std::uint16_t ReadKeyCode() {
    if (heldScan >= 0) {
        auto code = static_cast<std::uint16_t>(heldScan << 8);
        heldScan = -1;
        return code;
    }
    CheckPendingStop();
    if (havePeeked) {
        havePeeked = false;
        return peeked;
    }
    return WaitKey();
}

bool ReadKeyCodeWithin(int timeoutMs, std::uint16_t &code) {
    if (heldScan >= 0 || havePeeked) {
        code = ReadKeyCode();
        return true;
    }
    if (!ActiveBackend) Halt(255);
    CheckPendingStop();
    PresentNow();
    const bool got = Poll(code, timeoutMs);
    CheckPendingStop();
    return got;
}

char ReadKeyChar() {
    if (heldScan >= 0) {
        char c = static_cast<char>(heldScan);
        heldScan = -1;
        return c;
    }
    std::uint16_t code = ReadKeyCode();
    const std::uint8_t ch = Key::CharOf(code);
    if (ch == 0) heldScan = Key::ScanOf(code);
    return static_cast<char>(ch);
}

void FlushKeyboard() {
    heldScan = -1;
    havePeeked = false;
    std::uint16_t code = 0;
    while (Poll(code, 0)) {
    }
}
