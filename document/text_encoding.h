// The encodings a text may come in, how the user names them, and how the
// loader tells them apart from the first bytes of a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class TextEncoding : std::uint8_t { Auto, Cp866, Utf8, Utf16Le, Utf16Be, Cp1251, Koi8r };

// The name shown to the user: "UTF-8", "UTF-16LE", "CP1251", ...
const char *EncodingLabel(TextEncoding e);

struct TextStart {
    TextEncoding encoding; // never Auto
    std::size_t bomBytes;  // bytes of a byte-order mark to drop
    bool guessed = false;  // told from little evidence: a few letters, or a near thing
};

// The encoding of a text from a block of its bytes (the rest of the text
// when complete; its first bytes when atStart). A byte-order mark decides; then valid UTF-8 with
// multi-byte sequences; pure ASCII, and every doubt, is CP866; else the Cyrillic code pages are
// told apart by their letter statistics. A requested encoding is taken as it is, with its
// byte-order mark dropped. A decision on a few letters, or between two code pages that read
// nearly alike, is marked a guess.
TextStart DetectTextStart(TextEncoding requested, const std::uint8_t *sample, std::size_t n,
                          bool complete, bool atStart = true);

// The letter statistics the code pages are told apart by: how many in a
// thousand letters of Russian prose each of the detector's letters is, and
// the natural logarithm of that share.
constexpr int RussianLetterCount = 34;
struct RussianLetterShare {
    int perMille;
    double log;
};
extern const RussianLetterShare RussianLetterShares[RussianLetterCount];
