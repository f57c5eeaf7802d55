#include "document/line_wrap.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/cp866.h"
#include "base/text_cells.h"

namespace {

constexpr char Blank = ' ';
constexpr char32_t Tab = '\t', FormFeed = '\f', Escape = 0x1B, Replacement = 0xFFFD;

// What a column of the body line holds (the low bits), and whether the line
// may break at it, dropping it (a blank).
enum ColumnKind : std::uint8_t {
    Own = 0,           // the character's own CP866 byte
    Pad = 1,           // the blank after a wide character's byte
    StandIn = 2,       // a byte of a stand-in, or a letter made with the mark after it
    NoPlace = 3,       // '?': CP866 has no place for the character
    Control = 4,       // '?': a control code
    ShownFormFeed = 5, // '?': a form feed after the body line's first one
    KindMask = 0x0F,
    IsBlank = 0x40,
};

// One character of the text with both its forms.
struct Char {
    char cp[MaxStandInBytes]; // its CP866 form
    std::uint8_t cpLen;
    std::uint8_t units; // columns: the wider of its cells and its CP866 bytes
    std::uint8_t kind;  // of its first column
    bool formFeed;
    bool wide;
    bool noBreakBefore; // closing punctuation: never first on a line
    bool opens;         // opening punctuation: never last on a line
    char u[4];          // its Unicode form
    std::uint8_t uLen;
};

// Punctuation beyond ASCII (whose own is told in FromCp866) that a line
// must not start with, and the opening kind that it must not end with,
// where a line breaks between wide characters (the closing, full stop and
// small-kana classes of the line-breaking rules, and their opening class).
constexpr char32_t NoBreakBefore[] = {
    0x00BB, 0x2019, 0x201D, 0x2026, 0x203A, 0x3001, 0x3002, 0x3003, 0x3005, 0x3009, 0x300B,
    0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301C, 0x301E, 0x301F, 0x303B,
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095,
    0x3096, 0x309D, 0x309E, 0x30A0, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3,
    0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF01, 0xFF05,
    0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64,
};
constexpr char32_t Opens[] = {
    0x00AB, 0x2018, 0x201C, 0x2039, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014,
    0x3016, 0x3018, 0x301A, 0x301D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE5,
};

bool Among(const char32_t *begin, const char32_t *end, char32_t cp) {
    // Most letters are no punctuation of either kind: they are told at once.
    if ((cp >= 0xC0 && cp < 0x2018) || (cp > 0x203A && cp < 0x3001) || (cp > 0x30FE && cp < 0xFF01))
        return false;
    return std::binary_search(begin, end, cp);
}

// For the code points below U+0800: the CP866 byte of those that are their
// own CP866 byte and take one cell (ASCII, the Cyrillic letters, the signs
// CP866 has), else 0. Such characters go through a body line in runs.
struct OwnBytes {
    std::uint8_t byte[0x800];
    OwnBytes() {
        const std::uint8_t *table = TextCp866TwoByteTable();
        for (char32_t cp = 0; cp < 0x800; ++cp) {
            const std::uint8_t b = cp < 0x80 ? static_cast<std::uint8_t>(cp) : table[cp];
            const bool own = b >= 0x20 && b != 0x7F && Cp866TextChar(b) == cp && CharCells(cp) == 1;
            byte[cp] = own ? b : 0;
        }
    }
};

const OwnBytes &Own2() {
    static const OwnBytes table;
    return table;
}

// The spaces that keep the words on both sides together.
bool NoBreakSpace(char32_t cp) {
    return cp == 0x00A0 || cp == 0x2007 || cp == 0x202F;
}

std::uint8_t Utf8Of(char32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// A control code: '?' for the printer, the DOS picture on the screen.
Char ControlChar(std::uint8_t b) {
    Char c{};
    c.cp[0] = '?';
    c.cpLen = 1;
    c.units = 1;
    c.kind = Control;
    c.formFeed = b == FormFeed;
    if (c.formFeed) c.kind = ShownFormFeed;
    c.uLen = Utf8Of(Cp866TextChar(b), c.u);
    return c;
}

// A byte of a CP866 text.
Char FromCp866(std::uint8_t b) {
    if (b < 0x20 || b == 0x7F) return ControlChar(b);
    Char c{};
    c.cp[0] = static_cast<char>(b);
    c.cpLen = 1;
    c.units = 1;
    c.kind = b == ' ' ? Own | IsBlank : Own;
    switch (b) {
    case '!':
    case '%':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
    case ']':
    case '}':
        c.noBreakBefore = true;
        break;
    case '(':
    case '[':
    case '{':
        c.opens = true;
        break;
    default:
        break;
    }
    c.uLen = Utf8Of(Cp866TextChar(b), c.u);
    return c;
}

// A character beyond ASCII, worked out.
Char WorkOutChar(char32_t cp) {
    Char c{};
    // The C1 controls are no text: like a byte that fits no character.
    if (cp < 0xA0) cp = Replacement;
    const int cells = CharCells(cp);
    int n = -1;
    if (cp < 0x800) {
        const std::uint8_t b = TextCp866TwoByteTable()[cp];
        if (b >= 0x20) {
            c.cp[0] = static_cast<char>(b);
            n = 1;
        }
    }
    if (n < 0) n = TextCharToCp866(cp, c.cp);
    if (n < 0) {
        c.cp[0] = '?';
        c.cpLen = 1;
        c.kind = NoPlace;
    } else {
        c.cpLen = static_cast<std::uint8_t>(n);
        c.kind = n == 1 && Cp866TextChar(static_cast<std::uint8_t>(c.cp[0])) == cp ? Own : StandIn;
        if (n == 1 && c.cp[0] == ' ' && cells == 1 && !NoBreakSpace(cp)) c.kind |= IsBlank;
    }
    c.units = static_cast<std::uint8_t>(std::max<int>(cells, c.cpLen));
    c.wide = cells == 2;
    c.noBreakBefore = Among(std::begin(NoBreakBefore), std::end(NoBreakBefore), cp);
    c.opens = Among(std::begin(Opens), std::end(Opens), cp);
    c.uLen = Utf8Of(cp, c.u);
    return c;
}

// A character of a UTF-8 text (or of one converted into UTF-8). What a
// character beyond ASCII is never changes: the last one worked out of each
// few thousand is kept, so that a text in a script of thousands of
// characters (ideographs) works out each about once, not at every use (it
// was a quarter of the time of loading a Chinese text).
struct KnownChar {
    char32_t cp; // 0: none yet (never one beyond ASCII)
    Char c;
    // A wide character of three bytes that CP866 has no place for, with no
    // rule of its own about breaks (most ideographs, kana, Hangul).
    bool plainWide;
};

const KnownChar &Known(char32_t cp) {
    static KnownChar known[4096];
    KnownChar &k = known[cp % std::size(known)];
    if (k.cp != cp) {
        k.c = WorkOutChar(cp);
        k.cp = cp;
        const Char &c = k.c;
        k.plainWide = c.units == 2 && c.cpLen == 1 && c.cp[0] == '?' && c.kind == NoPlace &&
                      c.wide && !c.noBreakBefore && !c.opens && !c.formFeed && c.uLen == 3;
    }
    return k;
}

Char FromCodePoint(char32_t cp) {
    if (cp < 0x80) return FromCp866(static_cast<std::uint8_t>(cp));
    return Known(cp).c;
}

void StartLine(LineWrap &w) {
    w.len = w.ulen = 0;
    w.unicode = false;
    w.breakAt = 0;
    w.formFeedAt = -1;
    w.skipping = w.nonBlank = w.over = w.stopped = false;
    w.lastWide = w.lastOpens = false;
    w.column = w.read = 0;
    w.pieces = 0;
    Utf8Reset(w.utf8);
    w.heldLen = 0;
}

// From now on the Unicode form is kept: until here it was the CP866 one's.
void KeepUnicode(LineWrap &w) {
    if (w.unicode) return;
    // Until now every column was its character's own CP866 byte.
    std::memset(w.kind, Own, w.len);
    w.ulen = 0;
    for (std::size_t i = 0; i < w.len; ++i) {
        w.uAt[i] = static_cast<std::uint16_t>(w.ulen);
        w.ulen += AppendCp866AsText(w.upiece + w.ulen, w.piece + i, 1);
    }
    w.unicode = true;
}

// A piece whose Unicode form has become its CP866 one's again (the rest of
// a line after the one stand-in it had) keeps no Unicode form.
void DropUnicodeIfPlain(LineWrap &w) {
    if (!w.unicode) return;
    char plain[3 * BodyLineChars];
    const std::size_t n = AppendCp866AsText(plain, w.piece, w.len);
    if (n == w.ulen && std::memcmp(plain, w.upiece, n) == 0) w.unicode = false;
}

// A blank the line may break at: the text's own, or a stand-in for a space
// that is not a no-break one.
bool BlankAt(const LineWrap &w, std::size_t i) {
    return w.piece[i] == Blank &&
           (!w.unicode || (w.kind[i] & KindMask) == Own || (w.kind[i] & IsBlank));
}

std::size_t UnicodeAt(const LineWrap &w, std::size_t column) {
    return column < w.len ? w.uAt[column] : w.ulen;
}

// The first cut columns go to the sink as a body line; at a wrap without
// the blanks at its end.
bool Give(LineWrap &w, std::size_t cut, bool trim, bool formFeed) {
    // A wide character's padding ends no line of the CP866 form.
    std::size_t end = cut;
    while (end > 0 && w.piece[end - 1] == Blank &&
           (trim || (w.unicode && (w.kind[end - 1] & KindMask) == Pad)))
        --end;
    BodyLine line{w.piece, end, nullptr, 0, formFeed, {}};
    // Only a line that keeps its Unicode form can hold a question mark.
    for (std::size_t i = 0; w.unicode && i < end; ++i) {
        const int k = w.kind[i] & KindMask;
        line.marks.noPlace += k == NoPlace;
        line.marks.controls += k == Control || k == ShownFormFeed;
    }
    if (w.unicode) {
        // A wide character's padding is no blank of the text's own.
        std::size_t uEnd = cut;
        if (trim)
            while (uEnd > 0 && BlankAt(w, uEnd - 1))
                --uEnd;
        line.utf8 = w.upiece;
        line.utf8Len = UnicodeAt(w, uEnd);
    }
    ++w.pieces;
    if (!w.sink(w.ctx, line)) w.stopped = true;
    return !w.stopped;
}

// The first from columns go, with their Unicode form.
void DropColumns(LineWrap &w, std::size_t from) {
    const std::size_t uFrom = w.unicode ? UnicodeAt(w, from) : 0;
    const std::size_t rest = w.len - from;
    std::memmove(w.piece, w.piece + from, rest);
    w.len = rest;
    if (!w.unicode) return;
    std::memmove(w.kind, w.kind + from, rest);
    std::memmove(w.upiece, w.upiece + uFrom, w.ulen - uFrom);
    w.ulen -= uFrom;
    for (std::size_t i = 0; i < rest; ++i)
        w.uAt[i] = static_cast<std::uint16_t>(w.uAt[i + from] - uFrom);
}

// Column at, a shown form feed (one column, Unicode kept), goes.
void DropColumn(LineWrap &w, std::size_t at) {
    const std::size_t uStart = w.uAt[at], uEnd = UnicodeAt(w, at + 1), n = uEnd - uStart;
    std::memmove(w.piece + at, w.piece + at + 1, w.len - at - 1);
    std::memmove(w.kind + at, w.kind + at + 1, w.len - at - 1);
    for (std::size_t i = at; i + 1 < w.len; ++i)
        w.uAt[i] = static_cast<std::uint16_t>(w.uAt[i + 1] - n);
    --w.len;
    std::memmove(w.upiece + uStart, w.upiece + uEnd, w.ulen - uEnd);
    w.ulen -= n;
}

// The piece is full: the body line goes out up to the cut (a whole word
// when there is no place to break: cut hard), without the blanks at its
// break, and what follows them starts the next one.
bool Wrap(LineWrap &w, std::size_t cut) {
    if (cut == 0) cut = w.len;
    const bool formFeed = w.formFeedAt >= 0 && static_cast<std::size_t>(w.formFeedAt) <= cut;
    if (!Give(w, cut, true, formFeed)) return false;
    std::size_t from = cut;
    while (from < w.len && BlankAt(w, from))
        ++from;
    if (formFeed)
        w.formFeedAt = -1;
    else if (w.formFeedAt >= 0)
        w.formFeedAt = static_cast<long>(static_cast<std::size_t>(w.formFeedAt) > from
                                             ? static_cast<std::size_t>(w.formFeedAt) - from
                                             : 0);
    DropColumns(w, from);
    // The next body line's own first form feed goes too, if the one taken
    // out was this line's; one at its start lets the blanks after it go.
    if (w.formFeedAt < 0) {
        std::size_t at = 0;
        while (w.unicode && at < w.len && (w.kind[at] & KindMask) != ShownFormFeed)
            ++at;
        if (w.unicode && at < w.len) {
            DropColumn(w, at);
            w.formFeedAt = static_cast<long>(at);
            std::size_t blanks = 0;
            while (at == 0 && blanks < w.len && BlankAt(w, blanks))
                ++blanks;
            DropColumns(w, blanks);
        }
    }
    w.breakAt = 0;
    w.nonBlank = w.len > 0;
    DropUnicodeIfPlain(w);
    return true;
}

bool BreaksBefore(const LineWrap &w, const Char &c) {
    return w.len > 0 && (c.wide || w.lastWide) && !c.noBreakBefore && !w.lastOpens;
}

// The columns of a body line: under the wrap rule those beside the margin,
// under the cut rule always 100.
std::size_t Columns(const LineWrap &w) {
    return w.rule == LongLineRule::Cut ? BodyLineChars : w.width;
}

bool Fits(const LineWrap &w, const Char &c) {
    return w.len + c.units <= Columns(w) && (!w.unicode || w.ulen + c.uLen <= MaxUnicodeLineBytes);
}

// A character of no column of its own: a mark that makes a CP866 letter of
// the one before it (и and U+0306: й), or one that prints as nothing there.
void Attach(LineWrap &w, const Char &c, char32_t cp) {
    if (c.cpLen == 0 && w.len > 0) {
        const int composed = ComposeCp866(static_cast<std::uint8_t>(w.piece[w.len - 1]), cp);
        if (composed >= 0) {
            KeepUnicode(w);
            w.piece[w.len - 1] = static_cast<char>(composed);
            w.kind[w.len - 1] = StandIn;
        }
    }
    KeepUnicode(w);
    std::memcpy(w.upiece + w.ulen, c.u, c.uLen);
    w.ulen += c.uLen;
}

void Append(LineWrap &w, const Char &c) {
    if ((c.kind & KindMask) != Own) KeepUnicode(w);
    // The columns after a character's first start where it ends: a cut
    // there keeps it whole in the Unicode form.
    for (std::uint8_t j = 0; j < c.units; ++j) {
        w.piece[w.len + j] = j < c.cpLen ? c.cp[j] : Blank;
        w.kind[w.len + j] = j == 0 ? c.kind : std::uint8_t{j < c.cpLen ? StandIn : Pad};
        if (w.unicode)
            w.uAt[w.len + j] = static_cast<std::uint16_t>(w.ulen + (j == 0 ? 0 : c.uLen));
    }
    w.len += c.units;
    if (w.unicode) {
        std::memcpy(w.upiece + w.ulen, c.u, c.uLen);
        w.ulen += c.uLen;
    }
    w.lastWide = c.wide;
    w.lastOpens = c.opens;
}

// One character after tab expansion, under the wrap rule.
bool PutWrapped(LineWrap &w, const Char &c, char32_t cp) {
    w.column += c.units;
    if (c.formFeed && w.formFeedAt < 0) {
        w.formFeedAt = static_cast<long>(w.len);
        return true;
    }
    if (w.skipping) {
        if (c.kind & IsBlank) return true;
        w.skipping = false;
    }
    if (!Fits(w, c)) {
        const bool here = (c.kind & IsBlank) || BreaksBefore(w, c) || c.units == 0;
        if (!Wrap(w, here ? w.len : w.breakAt)) return false;
        if (c.kind & IsBlank) {
            w.skipping = true;
            return true;
        }
        // A form feed that comes when a body line is cut is the next one's.
        if (c.formFeed && w.formFeedAt < 0) {
            w.formFeedAt = static_cast<long>(w.len);
            w.skipping = w.len == 0;
            return true;
        }
        // A character of several columns after a word as long as the line
        // itself: the word is cut hard.
        if (!Fits(w, c) && !Wrap(w, w.len)) return false;
    }
    if (c.units == 0) {
        Attach(w, c, cp);
        return true;
    }
    if (c.kind & IsBlank) {
        if (w.nonBlank) w.breakAt = w.len;
    } else {
        if (BreaksBefore(w, c)) w.breakAt = w.len;
        w.nonBlank = true;
    }
    Append(w, c);
    return true;
}

// Under the cut rule: the first 100 columns are kept, the rest is not (a
// mark after a character that was not kept neither).
void PutCut(LineWrap &w, const Char &c, char32_t cp) {
    w.column += c.units;
    if (w.over || !Fits(w, c)) {
        w.over = true;
    } else if (c.units == 0) {
        Attach(w, c, cp);
    } else {
        Append(w, c);
    }
}

// PutWrapped for a character of which Known says plainWide, the way of most
// characters of a Chinese or Japanese text shortened: its two columns, '?'
// and a blank, and the line may break before it.
bool PutPlainWide(LineWrap &w, const Char &c, char32_t cp) {
    if (!Fits(w, c)) return PutWrapped(w, c, cp);
    w.column += 2;
    w.skipping = false;
    if (w.len > 0 && !w.lastOpens) w.breakAt = w.len;
    w.nonBlank = true;
    KeepUnicode(w);
    const std::size_t at = w.len;
    w.piece[at] = '?';
    w.piece[at + 1] = Blank;
    w.kind[at] = NoPlace;
    w.kind[at + 1] = Pad;
    w.uAt[at] = static_cast<std::uint16_t>(w.ulen);
    w.uAt[at + 1] = static_cast<std::uint16_t>(w.ulen + 3);
    w.len += 2;
    std::memcpy(w.upiece + w.ulen, c.u, 3);
    w.ulen += 3;
    w.lastWide = true;
    w.lastOpens = false;
    return true;
}

bool PutChar(LineWrap &w, const Char &c, char32_t cp) {
    if (w.rule == LongLineRule::Cut) {
        if (w.read == CutReadChars) {
            w.over = true; // the rest up to the line's end is never read
            return true;
        }
        if (c.units > 0) ++w.read;
        PutCut(w, c, cp);
        return true;
    }
    return PutWrapped(w, c, cp);
}

inline bool RunsNow(const LineWrap &w);
inline void PutRun(LineWrap &w, std::size_t k);

const Char TabBlank = FromCp866(' ');

bool PutTab(LineWrap &w) {
    const Char &blank = TabBlank;
    if (w.rule == LongLineRule::Cut) {
        if (w.read == CutReadChars) {
            w.over = true;
            return true;
        }
        ++w.read;
        const unsigned long next = (w.column / 8 + 1) * 8;
        while (w.column < next)
            PutCut(w, blank, ' ');
        return true;
    }
    const unsigned long next = (w.column / 8 + 1) * 8;
    // The usual tab: its blanks fit in a line that is its CP866 form alone.
    if (!w.unicode && RunsNow(w) && next - w.column <= BodyLineChars - w.len) {
        const std::size_t k = next - w.column;
        for (std::size_t j = 0; j < k; ++j)
            w.piece[w.len + j] = Blank;
        if (w.nonBlank) w.breakAt = w.len + k - 1;
        w.lastOpens = false;
        w.len += k;
        w.column = next;
        return true;
    }
    while (w.column < next) {
        if (RunsNow(w)) {
            const std::size_t k = std::min<std::size_t>(next - w.column, Columns(w) - w.len);
            std::memset(w.piece + w.len, Blank, k);
            if (w.unicode) {
                PutRun(w, k);
                continue;
            }
            // Blanks alone: the last of them is where the line may break.
            if (w.nonBlank) w.breakAt = w.len + k - 1;
            w.lastOpens = false;
            w.len += k;
            w.column += k;
            continue;
        }
        if (!PutWrapped(w, blank, ' ')) return false;
    }
    return true;
}

bool PutCode(LineWrap &w, char32_t cp, TextForm form) {
    if (cp == Tab) return PutTab(w);
    const Char c =
        form == TextForm::Cp866 ? FromCp866(static_cast<std::uint8_t>(cp)) : FromCodePoint(cp);
    return PutChar(w, c, cp);
}

// An escape sequence looked at and found to be none: its characters are
// text after all.
bool Release(LineWrap &w) {
    const std::uint8_t n = w.heldLen;
    w.heldLen = 0;
    for (std::uint8_t i = 0; i < n; ++i)
        if (!PutCode(w, static_cast<std::uint8_t>(w.held[i]), TextForm::Utf8)) return false;
    return true;
}

// A character of the text, through the escape-sequence filter when the
// sequences are to go.
bool Feed(LineWrap &w, char32_t cp, TextForm form) {
    if (w.stripAnsi) {
        if (w.heldLen == 1) {
            if (cp == '[') {
                w.held[w.heldLen++] = '[';
                return true;
            }
            if (!Release(w)) return false;
        } else if (w.heldLen > 1) {
            if (cp >= 0x20 && cp <= 0x3F && w.heldLen < sizeof w.held) {
                w.held[w.heldLen++] = static_cast<char>(cp); // parameters and intermediates
                return true;
            }
            if (cp >= 0x40 && cp <= 0x7E) {
                w.heldLen = 0; // the final byte: the whole sequence goes
                return true;
            }
            if (!Release(w)) return false;
        }
        if (cp == Escape) {
            w.held[w.heldLen++] = static_cast<char>(Escape);
            return true;
        }
    }
    return PutCode(w, cp, form);
}

// How many of the n bytes at p are plain characters of one column that are
// their own CP866 byte and their own UTF-8: CP866's printable bytes, or
// ASCII's in UTF-8. Sixteen at a time where the machine can.
std::size_t PlainBytes(const std::uint8_t *p, std::size_t n, TextForm form) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i belowBlank = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i aboveTilde = _mm_set1_epi8(static_cast<char>(0x7E ^ 0x80));
    auto stops = [&](const std::uint8_t *at) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i x = _mm_xor_si128(b, flip); // unsigned order as signed
        const __m128i bad = _mm_or_si128(_mm_cmplt_epi8(x, belowBlank),
                                         form == TextForm::Cp866 ? _mm_cmpeq_epi8(b, del)
                                                                 : _mm_cmpgt_epi8(x, aboveTilde));
        return static_cast<unsigned>(_mm_movemask_epi8(bad));
    };
    while (i + 16 <= n) {
        const unsigned mask = stops(p + i);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        i += 16;
    }
    // The last bytes, in sixteen that end with them.
    if (i < n && n >= 16) {
        const unsigned mask = stops(p + n - 16) >> (i - (n - 16));
        return mask != 0 ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : n;
    }
#endif
    if (form == TextForm::Cp866) {
        while (i < n && p[i] >= 0x20 && p[i] != 0x7F)
            ++i;
    } else {
        while (i < n && p[i] >= 0x20 && p[i] < 0x7F)
            ++i;
    }
    return i;
}

// Plain characters, each its own CP866 byte of one column, written as CP866
// into the piece from column w.len on: at most room of them from the n
// bytes at p. Gives the bytes taken; made: the characters.
std::size_t PlainRun(LineWrap &w, const std::uint8_t *p, std::size_t n, std::size_t room,
                     TextForm form, std::size_t &made) {
    char *out = w.piece + w.len;
    std::size_t i = 0, k = 0;
    if (form == TextForm::Cp866) {
        k = PlainBytes(p, std::min(n, room), form);
        std::memcpy(out, p, k);
        made = k;
        return k;
    }
    // A letter of two bytes that is a CP866 letter (Cyrillic) goes on with the run.
    const std::uint8_t *own = Own2().byte;
    while (k < room && i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) break;
            out[k++] = static_cast<char>(b);
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const std::uint8_t c = p[i + 1];
        // C0 and C1 begin no character: their forms would be ASCII's, which own gives.
        if ((b & 0xE0) != 0xC0 || (c & 0xC0) != 0x80 || b < 0xC2) break;
        const std::uint8_t o = own[((b & 0x1F) << 6) | (c & 0x3F)];
        if (o == 0) break;
        out[k++] = static_cast<char>(o);
        i += 2;
    }
    made = k;
    return i;
}

// The k plain characters just written at column w.len: their columns,
// their Unicode form where it is kept, the places to break.
// Inlined where runs are made: it is called once for every word or so.
[[gnu::always_inline]] inline void PutRun(LineWrap &w, std::size_t k) {
    const char *p = w.piece + w.len;
    std::size_t firstNonBlank = 0;
    while (firstNonBlank < k && p[firstNonBlank] == Blank)
        ++firstNonBlank;
    const void *blank = memrchr(p, Blank, k);
    const std::size_t lastBlank =
        blank ? static_cast<std::size_t>(static_cast<const char *>(blank) - p) : k;
    if (w.unicode)
        for (std::size_t j = 0; j < k; ++j) {
            w.kind[w.len + j] = Own;
            w.uAt[w.len + j] = static_cast<std::uint16_t>(w.ulen);
            w.ulen += AppendCp866AsText(w.upiece + w.ulen, p + j, 1);
        }
    if (lastBlank < k && (w.nonBlank || firstNonBlank < lastBlank)) w.breakAt = w.len + lastBlank;
    w.nonBlank = w.nonBlank || firstNonBlank < k;
    w.lastWide = false;
    w.lastOpens = p[k - 1] == '(' || p[k - 1] == '[' || p[k - 1] == '{';
    w.len += k;
    w.column += k;
}

// Whether plain characters may go in a run now: under the wrap rule, with
// room in the piece, nothing held back, and no break to weigh before them.
[[gnu::always_inline]] inline bool RunsNow(const LineWrap &w) {
    return w.rule == LongLineRule::Wrap && !w.skipping && !w.lastWide && w.heldLen == 0 &&
           !Utf8InCharacter(w.utf8) && w.len < Columns(w) &&
           (!w.unicode || w.ulen + 3 * (Columns(w) - w.len) <= MaxUnicodeLineBytes);
}

bool FeedText(LineWrap &w, const std::uint8_t *p, std::size_t n, TextForm form) {
    std::size_t i = 0;
    while (i < n) {
        // Plain characters that fit go in a run; the rest one at a time.
        if (RunsNow(w)) {
            std::size_t made = 0;
            const std::size_t took = PlainRun(w, p + i, n - i, Columns(w) - w.len, form, made);
            if (made > 0) {
                PutRun(w, made);
                i += took;
                continue;
            }
        }
        const std::uint8_t b = p[i];
        if (form == TextForm::Cp866 || (b < 0x80 && !Utf8InCharacter(w.utf8))) {
            ++i;
            // A tab, where no escape sequence is being looked at, is its blanks.
            if (!(b == Tab && w.heldLen == 0 ? PutTab(w) : Feed(w, b, form))) return false;
            continue;
        }
        // A whole character of two or three bytes, the forms of most
        // scripts, read at once; the decoder decides the rest.
        if (!Utf8InCharacter(w.utf8) && b >= 0xC2 && b <= 0xEF && i + 1 < n &&
            (p[i + 1] & 0xC0) == 0x80) {
            char32_t cp = 0;
            std::size_t len = 0;
            if (b < 0xE0) {
                cp = static_cast<char32_t>((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
                len = 2;
            } else if (i + 2 < n && (p[i + 2] & 0xC0) == 0x80) {
                cp = static_cast<char32_t>((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 |
                                           (p[i + 2] & 0x3F));
                if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) len = 3;
            }
            if (len > 0) {
                i += len;
                if (len == 3 && w.rule == LongLineRule::Wrap && w.heldLen == 0) {
                    const KnownChar &k = Known(cp);
                    if (k.plainWide) {
                        if (!PutPlainWide(w, k.c, cp)) return false;
                        continue;
                    }
                }
                if (!Feed(w, cp, form)) return false;
                continue;
            }
        }
        char32_t cp = 0;
        switch (Utf8Feed(w.utf8, b, cp)) {
        case Utf8Step::More:
            ++i;
            break;
        case Utf8Step::Char:
            ++i;
            if (!Feed(w, cp, form)) return false;
            break;
        case Utf8Step::Dropped:
            ++i;
            if (!Feed(w, Replacement, form)) return false;
            break;
        case Utf8Step::Broken: // the byte is read afresh
            if (!Feed(w, Replacement, form)) return false;
            break;
        }
    }
    return true;
}

} // namespace

void LineWrapInit(LineWrap &w, LongLineRule rule, BodyLineSink sink, void *ctx, bool stripAnsi,
                  std::size_t width) {
    w.rule = rule;
    w.width = width < 1 ? 1 : width > BodyLineChars ? BodyLineChars : width;
    w.stripAnsi = stripAnsi;
    w.sink = sink;
    w.ctx = ctx;
    w.longLines = 0;
    StartLine(w);
}

bool LineWrapFeed(LineWrap &w, const std::uint8_t *text, std::size_t n, TextForm form) {
    if (w.stopped) return false;
    return FeedText(w, text, n, form) && !w.stopped;
}

bool LineWrapEnd(LineWrap &w) {
    if (w.stopped) return false;
    // What the line's end cut short is text: a sequence begun, a character begun.
    if (w.heldLen > 0 && !Release(w)) return false;
    if (Utf8InCharacter(w.utf8)) {
        Utf8Reset(w.utf8);
        if (!PutCode(w, Replacement, TextForm::Utf8)) return false;
    }
    bool formFeed = w.formFeedAt >= 0;
    bool ok = true;
    if (w.rule == LongLineRule::Cut) {
        // The first form feed among the kept characters goes and ends the page.
        std::size_t at = 0;
        while (w.unicode && at < w.len && (w.kind[at] & KindMask) != ShownFormFeed)
            ++at;
        formFeed = w.unicode && at < w.len;
        if (formFeed) DropColumn(w, at);
        if (w.over) ++w.longLines;
        ok = Give(w, w.len, false, formFeed);
    } else {
        // A wrapped line whose rest is blanks has no further body line.
        if (!w.skipping || w.pieces == 0 || formFeed) ok = Give(w, w.len, false, formFeed);
        if (w.pieces > 1) ++w.longLines;
    }
    const unsigned long longLines = w.longLines;
    StartLine(w);
    w.longLines = longLines;
    return ok;
}
