// Any bytes from the terminal, with the short waits after them at places
// the input chooses, through the key decoder.
//
// Every key that comes out must be one the program can meet on a PC
// keyboard: an extended key (no character, a known scan code), a control
// key with its key's scan code, or a typed character with the scan code of
// its key. Nothing waits once the last wait has passed, and an unfinished
// sequence never grows without bound.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/key_decoder.h"
#include "ui/keys.h"

namespace {

// What an xterm-like terminal description hands over, conflicting forms
// with the built-in grammar included.
const std::vector<KeySequence> &TerminalSequences() {
    static const std::vector<KeySequence> seqs = {
        {"\x1bOA", Key::Up},
        {"\x1bOB", Key::Down},
        {"\x1bOC", Key::Right},
        {"\x1bOD", Key::Left},
        {"\x1bOH", Key::Home},
        {"\x1bOF", Key::End},
        {"\x1b[2~", Key::Ins},
        {"\x1b[3~", Key::Del},
        {"\x1b[5~", Key::PgUp},
        {"\x1b[6~", Key::PgDn},
        {"\x1bOP", Key::F1},
        {"\x1b[21~", Key::F10},
        {"\x1b[1;5H", Key::CtrlHome},
        {"\x1b[Z", Key::ShiftTab},
        {"\x1b[E", 0x4C00},
        {"\x1bO", 0x1800}, // a description that names a prefix of others
    };
    return seqs;
}

bool ValidControl(std::uint16_t code) {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (code == Key::Ctrl(letter)) return true;
    switch (code) {
    case Key::Enter:
    case Key::Tab:
    case Key::Backspace:
    case Key::Esc:
    case 0x2B1C: // Ctrl-backslash
    case 0x1B1D: // Ctrl-]
    case 0x071E: // Ctrl-^
    case 0x0C1F: // Ctrl-_
        return true;
    default:
        return false;
    }
}

bool ValidKey(std::uint16_t code) {
    const std::uint8_t ch = code & 0xFF, scan = code >> 8;
    if (code == 0) return false;
    if (ch == 0) return scan >= 0x01 && scan <= 0xA6; // extended keys of the BIOS
    if (ch < 0x20) return ValidControl(code);
    return code == Key::Char(ch);
}

struct Rng {
    std::uint32_t s;
    bool Chance(std::uint32_t oneIn) {
        s = s * 1103515245u + 12345u;
        return (s >> 16) % oneIn == 0;
    }
};

void Drain(KeyDecoder &d) {
    DecodedKey k;
    while (KeyDecoderNext(d, k)) {
        if (k.kind == DecodedKind::Break)
            FUZZ_CHECK(k.code == 0, "a break with code %04x", k.code);
        else
            FUZZ_CHECK(ValidKey(k.code), "decoded key %04x is no key of the keyboard", k.code);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte: whether the terminal's own sequences are known, and
    // where the waits fall.
    Rng rng{data[0]};
    KeyDecoder d{};
    KeyDecoderInit(d, (data[0] & 1) ? TerminalSequences() : std::vector<KeySequence>{});
    for (std::size_t i = 1; i < size; ++i) {
        KeyDecoderFeed(d, data + i, 1);
        FUZZ_CHECK(d.pending.size() <= 40, "%zu bytes held", d.pending.size());
        if (rng.Chance(8)) {
            Drain(d);
            if (KeyDecoderWaiting(d)) KeyDecoderTimeout(d);
        }
    }
    KeyDecoderTimeout(d);
    Drain(d);
    FUZZ_CHECK(!KeyDecoderWaiting(d), "the decoder still waits after the wait has passed");
    return 0;
}
