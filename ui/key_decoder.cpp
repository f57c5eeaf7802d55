// Decoding of terminal input into BIOS key codes.
//
// A byte at a time: plain bytes are keys at once; Esc starts a sequence that
// is matched against the terminal's own sequences and then parsed in the
// general CSI / SS3 grammar, so that any well-formed sequence is consumed
// whole even when it means nothing here; UTF-8 characters become their CP866
// byte. Nothing that arrives as part of a sequence ever comes out as typed
// characters.
#include "ui/key_decoder.h"

#include "base/cp866.h"
#include "ui/keys.h"

namespace {

constexpr std::uint8_t EscByte = 0x1B;
constexpr std::size_t MaxSequence = 32; // longer control sequences are skipped to their end

// Sequences the general grammar cannot tell apart: the Linux console's F1-F5.
const KeySequence BuiltIn[] = {
    {"\x1b[[A", Key::F1}, {"\x1b[[B", Key::F2}, {"\x1b[[C", Key::F3},
    {"\x1b[[D", Key::F4}, {"\x1b[[E", Key::F5},
};

// The keys of the navigation block and the function row that sequences name.
constexpr const BiosKey *Up = &BiosKeyNamed("Up"), *Down = &BiosKeyNamed("Down"),
                        *Left = &BiosKeyNamed("Left"), *Right = &BiosKeyNamed("Right"),
                        *Home = &BiosKeyNamed("Home"), *End = &BiosKeyNamed("End"),
                        *PgUp = &BiosKeyNamed("PgUp"), *PgDn = &BiosKeyNamed("PgDn"),
                        *Ins = &BiosKeyNamed("Ins"), *Del = &BiosKeyNamed("Del");
constexpr const BiosKey *FunctionKeys[12] = {
    &BiosKeyNamed("F1"), &BiosKeyNamed("F2"),  &BiosKeyNamed("F3"),  &BiosKeyNamed("F4"),
    &BiosKeyNamed("F5"), &BiosKeyNamed("F6"),  &BiosKeyNamed("F7"),  &BiosKeyNamed("F8"),
    &BiosKeyNamed("F9"), &BiosKeyNamed("F10"), &BiosKeyNamed("F11"), &BiosKeyNamed("F12"),
};

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
std::uint16_t WithModifier(const BiosKey *k, int param) {
    if (k == nullptr) return 0;
    const int m = param > 1 ? param - 1 : 0;
    if (m & 4) return k->ctrl;
    if (m & (2 | 8)) return k->alt;
    if (m & 1) return k->shift;
    return k->normal;
}

bool Printable(std::uint8_t c) {
    return c > 0x20 && c < 0x7F;
}

// Alt with a character key (the terminal sends Esc before the character):
// the key's own character, or a letter in either case.
std::uint16_t AltCode(std::uint8_t c) {
    if (!Printable(c)) return 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    for (const BiosKey &k : BiosKeys)
        if (Key::CharOf(k.normal) == c || (letter && Key::CharOf(k.shift) == c)) return k.alt;
    return 0;
}

// Alt with a key that types a Cyrillic letter (the terminal sends Esc and
// the letter in UTF-8): the key's Alt code; 0 for a character no key types.
std::uint16_t AltCodeOfCp866(int c) {
    if (c < 0x80) return 0;
    const BiosKey *k = BiosKeyAt(Key::ScanOf(Key::Char(static_cast<std::uint8_t>(c))));
    return k != nullptr && k->cyrillic != 0 ? k->alt : 0;
}

// A control byte typed as Ctrl with a character key (Ctrl-A, Ctrl-@, Ctrl-]).
std::uint16_t CtrlCode(std::uint8_t c) {
    for (const BiosKey &k : BiosKeys)
        if (k.ctrl != 0 && Key::CharOf(k.ctrl) == c && Printable(Key::CharOf(k.normal)))
            return k.ctrl;
    return 0;
}

void Emit(KeyDecoder &d, std::uint16_t code) {
    if (code != 0) d.out.push_back({DecodedKind::Key, code});
}

void EmitBreak(KeyDecoder &d) {
    d.out.push_back({DecodedKind::Break, 0});
}

// A byte outside any sequence.
void Plain(KeyDecoder &d, std::uint8_t b) {
    if (b == Key::CharOf(Key::Ctrl('C'))) {
        EmitBreak(d);
        return;
    }
    // Terminals send either byte for Backspace.
    if (b == Key::CharOf(Key::Backspace) || b == Key::CharOf(Key::CtrlBackspace)) {
        Emit(d, Key::Backspace);
        return;
    }
    if (b == Key::CharOf(Key::Tab)) {
        Emit(d, Key::Tab);
        return;
    }
    if (b == Key::CharOf(Key::Enter)) {
        Emit(d, Key::Enter);
        return;
    }
    if (b == EscByte) return; // starts a sequence before it gets here
    if (b < 0x20)
        Emit(d, CtrlCode(b));
    else if (b < 0x7F)
        Emit(d, Key::Char(b));
}

struct Params {
    int value[4];
    int count;
    bool ok; // plain decimal parameters only
};

// The parameter bytes of a CSI or SS3 sequence (between the introducer and
// the final byte).
Params ParseParams(const std::string &s, std::size_t from, std::size_t to) {
    Params p{{0, 0, 0, 0}, 0, true};
    if (from >= to) return p;
    p.count = 1;
    for (std::size_t i = from; i < to; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            int &v = p.value[p.count - 1];
            if (v < 10000) v = v * 10 + (c - '0');
        } else if (c == ';' && p.count < 4) {
            ++p.count;
        } else {
            p.ok = false; // private markers, sub-parameters, intermediates
        }
    }
    return p;
}

struct FinalKey {
    char final;
    const BiosKey *key;
};

// The cursor keys, Home, End and F1-F4 end their CSI and SS3 forms alike.
constexpr FinalKey SharedFinals[] = {
    {'A', Up},
    {'B', Down},
    {'C', Right},
    {'D', Left},
    {'H', Home},
    {'F', End},
    {'P', FunctionKeys[0]},
    {'Q', FunctionKeys[1]},
    {'R', FunctionKeys[2]},
    {'S', FunctionKeys[3]},
};

bool SharedFinal(char final, const BiosKey *&k) {
    for (const FinalKey &f : SharedFinals)
        if (f.final == final) {
            k = f.key;
            return true;
        }
    return false;
}

struct NumberKey {
    int number;
    const BiosKey *key;
};

// The VT forms "Esc [ number ~" (xterm, the Linux console and rxvt alike).
constexpr NumberKey TildeKeys[] = {
    {1, Home},
    {7, Home},
    {2, Ins},
    {3, Del},
    {4, End},
    {8, End},
    {5, PgUp},
    {6, PgDn},
    {11, FunctionKeys[0]},
    {12, FunctionKeys[1]},
    {13, FunctionKeys[2]},
    {14, FunctionKeys[3]},
    {15, FunctionKeys[4]},
    {17, FunctionKeys[5]},
    {18, FunctionKeys[6]},
    {19, FunctionKeys[7]},
    {20, FunctionKeys[8]},
    {21, FunctionKeys[9]},
    {23, FunctionKeys[10]},
    {24, FunctionKeys[11]},
};

// A complete CSI sequence "Esc [ params final".
std::uint16_t DecodeCsi(const std::string &s) {
    const char final = s.back();
    const Params p = ParseParams(s, 2, s.size() - 1);
    if (!p.ok) return 0;
    const int mod = p.count >= 2 ? p.value[1] : 0;
    // With a first parameter other than 1, "R" is a cursor report.
    if (final == 'R' && p.count > 0 && p.value[0] != 1) return 0;
    const BiosKey *shared = nullptr;
    if (SharedFinal(final, shared)) return WithModifier(shared, mod);
    switch (final) {
    case 'Z':
        return p.count == 0 ? Key::ShiftTab : 0;
    case 'a':
        return Up->normal; // rxvt: Shift with the arrows
    case 'b':
        return Down->normal;
    case 'c':
        return Right->normal;
    case 'd':
        return Left->normal;
    case '~':
    case '^':
    case '$':
    case '@': {
        if (p.count == 0) return 0;
        const BiosKey *k = nullptr;
        for (const NumberKey &n : TildeKeys)
            if (n.number == p.value[0]) k = n.key;
        if (k == nullptr) return 0;
        // rxvt marks the modifiers by the final byte instead of a parameter.
        if (final == '^' || final == '@') return k->ctrl;
        if (final == '$') return k->shift;
        return WithModifier(k, mod);
    }
    default:
        return 0;
    }
}

// A complete SS3 sequence "Esc O [params] final".
std::uint16_t DecodeSs3(const std::string &s) {
    const char final = s.back();
    const Params p = ParseParams(s, 2, s.size() - 1);
    if (!p.ok) return 0;
    // Old xterms put the modifier as the only parameter ("Esc O 5 P").
    const int mod = p.count >= 2 ? p.value[1] : p.count == 1 ? p.value[0] : 0;
    const BiosKey *shared = nullptr;
    if (SharedFinal(final, shared)) return WithModifier(shared, mod);
    switch (final) {
    case 'a':
        return Up->ctrl; // rxvt: Ctrl with the arrows
    case 'b':
        return Down->ctrl;
    case 'c':
        return Right->ctrl;
    case 'd':
        return Left->ctrl;
    case 'M':
        return Key::Enter; // keypad Enter in application mode
    default:
        break;
    }
    if (final >= 'j' && final <= 'y' && p.count == 0) // keypad * + , - . / 0..9
        return Key::Char(static_cast<std::uint8_t>(final - 0x40));
    return 0;
}

// How the held sequence stands against the known sequences.
struct TableMatch {
    std::uint16_t exact; // the code of a sequence equal to it, 0 if none
    bool longer;         // some known sequence continues it
};

TableMatch MatchTables(const KeyDecoder &d) {
    TableMatch m{0, false};
    auto look = [&](const KeySequence &k) {
        if (k.bytes.size() < d.pending.size()) return;
        if (k.bytes.compare(0, d.pending.size(), d.pending) != 0) return;
        if (k.bytes.size() == d.pending.size()) {
            if (m.exact == 0) m.exact = k.code;
        } else {
            m.longer = true;
        }
    };
    // The terminal's own description comes first, then the built-in forms.
    for (const KeySequence &k : d.extra)
        look(k);
    for (const KeySequence &k : BuiltIn)
        look(k);
    return m;
}

void FeedByte(KeyDecoder &d, std::uint8_t b);

// Drops the held sequence; a byte that broke it is read afresh when it has a
// meaning of its own (a control byte or a new Esc), else it goes with it.
void Abandon(KeyDecoder &d, std::uint8_t b) {
    d.pending.clear();
    if (b < 0x20 || b == 0x7F) FeedByte(d, b);
}

bool IsCsiFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool IsCsiMiddle(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}

// Esc followed by one byte that does not start a known sequence.
void EscThen(KeyDecoder &d, std::uint8_t b) {
    d.pending.clear();
    if (b == EscByte) { // Esc pressed twice: the first one stands alone
        Emit(d, Key::Esc);
        d.pending.assign(1, static_cast<char>(EscByte));
        return;
    }
    const std::uint16_t alt = AltCode(b);
    if (alt != 0) {
        Emit(d, alt);
        return;
    }
    if (b >= 0x80) { // Alt with a character the terminal sends in UTF-8
        d.altChar = true;
        FeedByte(d, b);
        return;
    }
    Emit(d, Key::Esc);
    FeedByte(d, b);
}

// The longest answer string of a terminal kept while it is read.
constexpr std::size_t MaxAnswerString = 4096;

void SequenceByte(KeyDecoder &d, std::uint8_t b) {
    // A terminal's answer to its graphics question that came after the
    // program stopped waiting for it, "Esc _ G ... Esc \": it holds no keys.
    if (d.pending.size() == 1 && b == '_') {
        d.pending += '_';
        return;
    }
    if (d.pending.size() >= 2 && d.pending[1] == '_') {
        if (d.pending.size() == 2 && b != 'G') {
            EscThen(d, '_');
            FeedByte(d, b);
            return;
        }
        d.pending += static_cast<char>(b);
        const bool ended =
            d.pending.size() > 3 && d.pending[d.pending.size() - 2] == '\x1b' && b == '\\';
        if (ended || b == 0x07 || d.pending.size() > MaxAnswerString) d.pending.clear();
        return;
    }
    if (d.pending.size() == 1 && b != '[' && b != 'O') {
        d.pending += static_cast<char>(b);
        const TableMatch m = MatchTables(d);
        d.pending.resize(1);
        if (m.exact == 0 && !m.longer) {
            EscThen(d, b);
            return;
        }
    }
    d.pending += static_cast<char>(b);
    const TableMatch m = MatchTables(d);
    if (m.longer) return; // wait for more (a timeout settles on the exact match)
    if (m.exact != 0) {
        Emit(d, m.exact);
        d.pending.clear();
        return;
    }
    const char kind = d.pending[1];
    if (kind != '[' && kind != 'O') { // a terminal's own sequence that went astray
        Abandon(d, b);
        return;
    }
    if (d.pending.size() == 2) return; // Esc [ or Esc O alone so far
    if (kind == '[') {
        // rxvt ends Shift forms with '$', which the grammar counts as a
        // middle byte; after a plain number it ends the sequence.
        const bool rxvtShift = b == '$' && d.pending.size() > 3 &&
                               d.pending[d.pending.size() - 2] >= '0' &&
                               d.pending[d.pending.size() - 2] <= '9' && d.pending[2] != '?';
        if (IsCsiMiddle(b) && !rxvtShift) {
            if (d.pending.size() >= MaxSequence) {
                d.pending.clear();
                d.discarding = true;
            }
            return;
        }
        if (IsCsiFinal(b) || rxvtShift) {
            if (d.pending == "\x1b[M") d.skipMouseBytes = 3; // X10 mouse report
            Emit(d, DecodeCsi(d.pending));
            d.pending.clear();
            return;
        }
        Abandon(d, b);
        return;
    }
    // SS3: an optional number, then one final byte.
    if ((b >= '0' && b <= '9') || b == ';') {
        if (d.pending.size() >= 8) {
            d.pending.clear();
            d.discarding = true;
        }
        return;
    }
    if (IsCsiFinal(b)) {
        Emit(d, DecodeSs3(d.pending));
        d.pending.clear();
        return;
    }
    Abandon(d, b);
}

void Utf8Byte(KeyDecoder &d, std::uint8_t b) {
    char32_t cp = 0;
    const Utf8Step step = Utf8Feed(d.utf8, b, cp);
    if (step == Utf8Step::More) return;
    // Alt with anything but a Cyrillic letter's key means nothing here; it
    // never falls back to a lone Esc, which would close what is open.
    const bool alt = d.altChar;
    d.altChar = false;
    switch (step) {
    case Utf8Step::More:
    case Utf8Step::Dropped:
        return;
    case Utf8Step::Broken: // the character broke off: read b afresh
        FeedByte(d, b);
        return;
    case Utf8Step::Char:
        break;
    }
    const int c = UnicodeToCp866(cp);
    if (alt) {
        Emit(d, AltCodeOfCp866(c));
        return;
    }
    // Characters without a CP866 form cannot be typed here; they are dropped.
    // So are the glyphs that share a byte with a control code (a pasted
    // arrow would act as Esc, a note as Enter).
    if (c >= 0x20) Emit(d, Key::Char(static_cast<std::uint8_t>(c)));
}

void FeedByte(KeyDecoder &d, std::uint8_t b) {
    if (d.skipMouseBytes > 0) {
        --d.skipMouseBytes;
        return;
    }
    if (d.discarding) {
        if (IsCsiMiddle(b)) return;
        d.discarding = false;
        if (IsCsiFinal(b)) return;
    }
    if (Utf8InCharacter(d.utf8))
        Utf8Byte(d, b);
    else if (!d.pending.empty())
        SequenceByte(d, b);
    else if (b == EscByte)
        d.pending.assign(1, static_cast<char>(EscByte));
    else if (b >= 0x80)
        Utf8Byte(d, b);
    else
        Plain(d, b);
}

} // namespace

void KeyDecoderInit(KeyDecoder &d, const std::vector<KeySequence> &terminalSequences) {
    KeyDecoderClear(d);
    d.extra.clear();
    for (const KeySequence &k : terminalSequences)
        if (k.bytes.size() >= 2 && static_cast<std::uint8_t>(k.bytes[0]) == EscByte && k.code != 0)
            d.extra.push_back(k);
}

void KeyDecoderFeed(KeyDecoder &d, const std::uint8_t *bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        FeedByte(d, bytes[i]);
}

void KeyDecoderFeed(KeyDecoder &d, const std::string &bytes) {
    KeyDecoderFeed(d, reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

void KeyDecoderTimeout(KeyDecoder &d) {
    d.discarding = false;
    d.skipMouseBytes = 0;
    Utf8Reset(d.utf8); // half a character means nothing
    d.altChar = false;
    if (d.pending.empty()) return;
    if (d.pending.size() == 1) {
        d.pending.clear();
        Emit(d, Key::Esc);
        return;
    }
    const TableMatch m = MatchTables(d);
    if (m.exact != 0) {
        d.pending.clear();
        Emit(d, m.exact);
        return;
    }
    if (d.pending.size() == 2) { // Esc [ or Esc O and nothing after: Alt with the key
        const auto b = static_cast<std::uint8_t>(d.pending[1]);
        d.pending.clear();
        const std::uint16_t alt = AltCode(b);
        if (alt != 0) {
            Emit(d, alt);
        } else {
            Emit(d, Key::Esc);
            Plain(d, b);
        }
        return;
    }
    d.pending.clear(); // an unfinished sequence means nothing
}

bool KeyDecoderWaiting(const KeyDecoder &d) {
    return !d.pending.empty() || Utf8InCharacter(d.utf8) || d.discarding || d.skipMouseBytes > 0;
}

bool KeyDecoderHoldsLoneEsc(const KeyDecoder &d) {
    return d.pending.size() == 1 && static_cast<std::uint8_t>(d.pending[0]) == EscByte;
}

bool KeyDecoderNext(KeyDecoder &d, DecodedKey &k) {
    if (d.outPos >= d.out.size()) {
        d.out.clear();
        d.outPos = 0;
        return false;
    }
    k = d.out[d.outPos++];
    return true;
}

void KeyDecoderClear(KeyDecoder &d) {
    d.pending.clear();
    Utf8Reset(d.utf8);
    d.altChar = false;
    d.skipMouseBytes = 0;
    d.discarding = false;
    d.out.clear();
    d.outPos = 0;
}
