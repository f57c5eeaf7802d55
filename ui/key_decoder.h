// Terminal input to BIOS key codes. A pure parser: the terminal back-end feeds
// it the bytes it reads and tells it when the short wait after a lone Esc has
// passed; it yields keystrokes and Ctrl-Break. It knows the xterm and VT forms
// that terminals really send, whatever TERM says, plus the sequences of the
// terminal's own description that the back-end hands over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"

// One sequence of the terminal's description: the bytes it sends and the key.
struct KeySequence {
    std::string bytes;
    std::uint16_t code;
};

enum class DecodedKind : std::uint8_t { Key, Break };

struct DecodedKey {
    DecodedKind kind;
    std::uint16_t code; // a BIOS key code for Key; 0 for Break
};

struct KeyDecoder {
    std::vector<KeySequence> extra; // the terminal's own sequences, each starting with Esc
    std::string pending;            // an escape sequence not yet complete
    Utf8Decoder utf8;               // a UTF-8 character not yet complete
    bool altChar;                   // that character came after an Esc: Alt with its key
    int skipMouseBytes;             // the three raw bytes of an X10 mouse report
    bool discarding;                // inside an over-long control sequence
    std::vector<DecodedKey> out;    // decoded, not yet taken
    std::size_t outPos;
};

// Starts the decoder with the terminal's own sequences; those that do not
// begin with Esc, or are Esc alone, are ignored (single bytes keep their meaning).
void KeyDecoderInit(KeyDecoder &d, const std::vector<KeySequence> &terminalSequences);
void KeyDecoderFeed(KeyDecoder &d, const std::uint8_t *bytes, std::size_t n);
void KeyDecoderFeed(KeyDecoder &d, const std::string &bytes);
// The wait after the last byte has passed with no more input: a lone Esc is
// the Esc key; an unfinished sequence is settled or dropped.
void KeyDecoderTimeout(KeyDecoder &d);
// True when the decoder holds bytes whose meaning depends on what follows
// (the back-end then waits a short while before calling KeyDecoderTimeout).
bool KeyDecoderWaiting(const KeyDecoder &d);
// True while only a lone Esc is held (the shortest wait applies).
bool KeyDecoderHoldsLoneEsc(const KeyDecoder &d);
// Takes the next decoded result; false when none is waiting.
bool KeyDecoderNext(KeyDecoder &d, DecodedKey &k);
// Drops everything held and decoded.
void KeyDecoderClear(KeyDecoder &d);
