// Keystrokes from the tty: bytes read as they come, decoded into BIOS key
// codes, with the short wait that tells a lone Esc from a sequence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/key_decoder.h"

struct KeySourceHooks {
    void (*onWake)();   // a signal woke the wait (resize, break, termination)
    bool (*dropKeys)(); // keys but Esc mean nothing now (the enlarge request is up)
};

void KeySourceStart(int fd, const std::vector<KeySequence> &terminalSequences,
                    KeySourceHooks hooks);
// Bytes read elsewhere (around a terminal query) that belong to the keys.
void KeySourceFeed(const std::uint8_t *bytes, std::size_t n);
// The backend's pollKey: the next key within timeoutMs (-1: no limit). False
// on timeout, and at once when a break or termination is pending.
bool KeySourcePoll(std::uint16_t &code, int timeoutMs);

// The wait after a lone Esc, and after an unfinished longer sequence.
constexpr int EscDelayMs = 25;
constexpr int SequenceDelayMs = 150;
