// Decoding of terminal input into BIOS key codes.
//
// A byte at a time: plain bytes are keys at once; Esc starts a sequence that
// is matched against the terminal's own sequences and then parsed in the
// general CSI / SS3 grammar, so that any well-formed sequence is consumed
// whole even when it means nothing here; UTF-8 characters become their CP866
// byte. Nothing that arrives as part of a sequence ever comes out as typed
// characters.
#include "ui/key_decoder.h"

#include "ui/cp866.h"
#include "ui/keys.h"

namespace {

constexpr std::uint8_t EscByte = 0x1B;
constexpr std::size_t MaxSequence = 32; // longer control sequences are skipped to their end

// Sequences the general grammar cannot tell apart: the Linux console's F1-F5.
const KeySequence BuiltIn[] = {
    {"\x1b[[A", Key::F1}, {"\x1b[[B", 0x3C00}, {"\x1b[[C", 0x3D00},
    {"\x1b[[D", 0x3E00},  {"\x1b[[E", 0x3F00},
};

// A key of the navigation block or the function row in its plain, Shift,
// Ctrl and Alt forms.
struct KeyForms {
    std::uint16_t plain, shift, ctrl, alt;
};

constexpr KeyForms Up{0x4800, 0x4800, 0x8D00, 0x9800};
constexpr KeyForms Down{0x5000, 0x5000, 0x9100, 0xA000};
constexpr KeyForms Left{0x4B00, 0x4B00, 0x7300, 0x9B00};
constexpr KeyForms Right{0x4D00, 0x4D00, 0x7400, 0x9D00};
constexpr KeyForms Home{0x4700, 0x4700, 0x7700, 0x9700};
constexpr KeyForms End{0x4F00, 0x4F00, 0x7500, 0x9F00};
constexpr KeyForms PgUp{0x4900, 0x4900, 0x8400, 0x9900};
constexpr KeyForms PgDn{0x5100, 0x5100, 0x7600, 0xA100};
constexpr KeyForms Ins{0x5200, 0x5200, 0x9200, 0xA200};
constexpr KeyForms Del{0x5300, 0x5300, 0x9300, 0xA300};
constexpr KeyForms None{0, 0, 0, 0};

KeyForms Function(int n) { // F1..F12
    if (n >= 1 && n <= 10) {
        const auto s = static_cast<std::uint16_t>(n - 1);
        return {static_cast<std::uint16_t>((0x3B + s) << 8),
                static_cast<std::uint16_t>((0x54 + s) << 8),
                static_cast<std::uint16_t>((0x5E + s) << 8),
                static_cast<std::uint16_t>((0x68 + s) << 8)};
    }
    if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
    if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
    return None;
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
std::uint16_t WithModifier(const KeyForms &k, int param) {
    const int m = param > 1 ? param - 1 : 0;
    if (m & 4) return k.ctrl;
    if (m & (2 | 8)) return k.alt;
    if (m & 1) return k.shift;
    return k.plain;
}

// Alt with a character key (the terminal sends Esc before the character).
std::uint16_t AltCode(std::uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return static_cast<std::uint16_t>(Key::Char(c) & 0xFF00);
    if (c >= '1' && c <= '9') return static_cast<std::uint16_t>((0x78 + c - '1') << 8);
    switch (c) {
    case '0':
        return 0x8100;
    case '-':
        return 0x8200;
    case '=':
        return 0x8300;
    case '[':
        return 0x1A00;
    case ']':
        return 0x1B00;
    case ';':
        return 0x2700;
    case '\'':
        return 0x2800;
    case '`':
        return 0x2900;
    case '\\':
        return 0x2B00;
    case ',':
        return 0x3300;
    case '.':
        return 0x3400;
    case '/':
        return 0x3500;
    default:
        return 0;
    }
}

void Emit(KeyDecoder &d, std::uint16_t code) {
    if (code != 0) d.out.push_back({DecodedKind::Key, code});
}

void EmitBreak(KeyDecoder &d) {
    d.out.push_back({DecodedKind::Break, 0});
}

// A byte outside any sequence.
void Plain(KeyDecoder &d, std::uint8_t b) {
    switch (b) {
    case 0x00:
        Emit(d, 0x0300);
        return; // Ctrl-@ (Ctrl-2)
    case 0x03:
        EmitBreak(d);
        return;
    case 0x08:
    case 0x7F:
        Emit(d, Key::Backspace);
        return;
    case 0x09:
        Emit(d, Key::Tab);
        return;
    case 0x0D:
        Emit(d, Key::Enter);
        return;
    case 0x1C:
        Emit(d, 0x2B1C);
        return; // Ctrl-backslash
    case 0x1D:
        Emit(d, 0x1B1D);
        return; // Ctrl-]
    case 0x1E:
        Emit(d, 0x071E);
        return; // Ctrl-^
    case 0x1F:
        Emit(d, 0x0C1F);
        return; // Ctrl-_
    default:
        break;
    }
    if (b < 0x20)
        Emit(d, Key::Ctrl(static_cast<char>('A' + b - 1)));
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

// The cursor keys, Home, End and F1-F4 end their CSI and SS3 forms alike.
bool SharedFinal(char final, KeyForms &k) {
    switch (final) {
    case 'A':
        k = Up;
        return true;
    case 'B':
        k = Down;
        return true;
    case 'C':
        k = Right;
        return true;
    case 'D':
        k = Left;
        return true;
    case 'H':
        k = Home;
        return true;
    case 'F':
        k = End;
        return true;
    case 'P':
        k = Function(1);
        return true;
    case 'Q':
        k = Function(2);
        return true;
    case 'R':
        k = Function(3);
        return true;
    case 'S':
        k = Function(4);
        return true;
    default:
        return false;
    }
}

// A complete CSI sequence "Esc [ params final".
std::uint16_t DecodeCsi(const std::string &s) {
    const char final = s.back();
    const Params p = ParseParams(s, 2, s.size() - 1);
    if (!p.ok) return 0;
    const int mod = p.count >= 2 ? p.value[1] : 0;
    // With a first parameter other than 1, "R" is a cursor report.
    if (final == 'R' && p.count > 0 && p.value[0] != 1) return 0;
    KeyForms shared = None;
    if (SharedFinal(final, shared)) return WithModifier(shared, mod);
    switch (final) {
    case 'Z':
        return p.count == 0 ? Key::ShiftTab : 0;
    case 'a':
        return Up.plain; // rxvt: Shift with the arrows
    case 'b':
        return Down.plain;
    case 'c':
        return Right.plain;
    case 'd':
        return Left.plain;
    case '~':
    case '^':
    case '$':
    case '@': {
        if (p.count == 0) return 0;
        KeyForms k = None;
        switch (p.value[0]) {
        case 1:
        case 7:
            k = Home;
            break;
        case 2:
            k = Ins;
            break;
        case 3:
            k = Del;
            break;
        case 4:
        case 8:
            k = End;
            break;
        case 5:
            k = PgUp;
            break;
        case 6:
            k = PgDn;
            break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            k = Function(p.value[0] - 10);
            break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            k = Function(p.value[0] - 11);
            break;
        case 23:
        case 24:
            k = Function(p.value[0] - 12);
            break;
        default:
            return 0;
        }
        // rxvt marks the modifiers by the final byte instead of a parameter.
        if (final == '^' || final == '@') return k.ctrl;
        if (final == '$') return k.shift;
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
    KeyForms shared = None;
    if (SharedFinal(final, shared)) return WithModifier(shared, mod);
    switch (final) {
    case 'a':
        return Up.ctrl; // rxvt: Ctrl with the arrows
    case 'b':
        return Down.ctrl;
    case 'c':
        return Right.ctrl;
    case 'd':
        return Left.ctrl;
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
    Emit(d, Key::Esc);
    FeedByte(d, b);
}

void SequenceByte(KeyDecoder &d, std::uint8_t b) {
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

int Utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

void Utf8Byte(KeyDecoder &d, std::uint8_t b) {
    if ((b & 0xC0) != 0x80) { // the character broke off: drop it, read b afresh
        d.pending.clear();
        FeedByte(d, b);
        return;
    }
    d.pending += static_cast<char>(b);
    const auto lead = static_cast<std::uint8_t>(d.pending[0]);
    const int len = Utf8Length(lead);
    if (static_cast<int>(d.pending.size()) < len) return;
    char32_t cp = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < d.pending.size(); ++i)
        cp = (cp << 6) | (static_cast<std::uint8_t>(d.pending[i]) & 0x3F);
    d.pending.clear();
    const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    const int c = UnicodeToCp866(cp);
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
    if (d.pending.empty()) {
        if (b == EscByte)
            d.pending.assign(1, static_cast<char>(EscByte));
        else if (b >= 0x80) {
            if (Utf8Length(b) != 0) d.pending.assign(1, static_cast<char>(b));
        } else
            Plain(d, b);
        return;
    }
    if (static_cast<std::uint8_t>(d.pending[0]) == EscByte)
        SequenceByte(d, b);
    else
        Utf8Byte(d, b);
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
    if (d.pending.empty()) return;
    if (static_cast<std::uint8_t>(d.pending[0]) != EscByte) { // half a character
        d.pending.clear();
        return;
    }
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
    return !d.pending.empty() || d.discarding || d.skipMouseBytes > 0;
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
    d.skipMouseBytes = 0;
    d.discarding = false;
    d.out.clear();
    d.outPos = 0;
}
