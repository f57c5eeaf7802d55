/*
 * Turns a printer's byte stream into sheets of positioned text runs; graphics are not drawn, their
 * data is only stepped over. Bytes enter through EscpFeed, which switches on p.parse, so a command
 * cut between two calls goes on where it stopped. Printing bytes are placed at p.x and p.y, while
 * control codes and finished commands change the modes and positions kept in the same
 * EscpInterpreter. A full or ejected sheet is handed to the sink and then cleared. EscpInit must
 * come first, and EscpFinish last, to bring out a sheet that still holds text.
 */
#include "output/escp/escp_interpreter.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::uint8_t BS = 0x08, HT = 0x09, LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D;
constexpr std::uint8_t SO = 0x0E, SI = 0x0F, DC2 = 0x12, DC4 = 0x14, ESC = 0x1B;

// However a stream overprints one sheet, its layout stays bounded.
constexpr std::size_t MaxCharactersPerSheet = 1u << 20;
constexpr std::size_t MaxHalvesPerSheet = 1u << 12;

// Vertical units are 1/216 inch; horizontal ones are 1/720 inch, so a 10 cpi character is 72 wide.
constexpr int DefaultLineSpacing = 36; // 1/6 inch

void DefaultTabs(EscpInterpreter &p) {
    for (int i = 0; i < 32; ++i)
        p.tabs[i] = 8 * (i + 1);
    p.tabCount = 32;
}

// Leaves y, the sheet so far, twentyFourPin and boundless alone: ESC @ in mid-sheet neither ejects
// nor moves the paper.
void ResetMode(EscpInterpreter &p) {
    p.x = 0;
    p.leftMargin = 0;
    p.rightMargin = EscpCarriageWidth;
    p.lineSpacing = DefaultLineSpacing;
    DefaultTabs(p);
    p.elite = p.fifteenCpi = p.condensed = false;
    p.doubleWidth = p.oneLineDoubleWidth = false;
    p.emphasized = p.doubleStrike = p.italic = p.underline = false;
    p.upperControls = false;
}

// A 24-pin printer's feeds in n/180 inch, as the model's 1/216.
std::int32_t Feed180(const EscpInterpreter &p, std::uint8_t n) {
    // n/180 inch is n * 6/5 units, and the 2 rounds to the nearest: 20 gives 122 / 5 = 24, the
    // same 8/72 inch that ESC A 8 gives on a 9-pin printer.
    return p.twentyFourPin ? (n * 6 + 2) / 5 : n;
}

int Pitch(const EscpInterpreter &p) {
    int w;
    if (p.fifteenCpi)
        w = 48; // 15 cpi has no condensed form
    else if (p.elite)
        w = p.condensed ? 36 : 60;
    else
        w = p.condensed ? EscpCondensedPitch : 72;
    return (p.doubleWidth || p.oneLineDoubleWidth) ? 2 * w : w;
}

// The last place a character may end at: the right margin, or nowhere.
std::int32_t RightEdge(const EscpInterpreter &p) {
    // A quarter of the range leaves room to add an offset or a character's width without overflow.
    // This edge is compared with p.x, PaperEdge with p.x + EscpPaperOffset.
    return p.boundless ? INT32_MAX / 4 : p.rightMargin;
}

std::int32_t PaperEdge(const EscpInterpreter &p) {
    return p.boundless ? INT32_MAX / 4 : EscpPaperWidth;
}

std::uint8_t Attributes(const EscpInterpreter &p) {
    std::uint8_t a = 0;
    // Both modes show as the same bold, so ending one leaves the text bold while the other is
    // still on.
    if (p.emphasized || p.doubleStrike) a |= EscpBold;
    if (p.italic) a |= EscpItalic;
    if (p.underline) a |= EscpUnderline;
    if (p.doubleWidth || p.oneLineDoubleWidth) a |= EscpDoubleWidth;
    return a;
}

void Eject(EscpInterpreter &p) {
    // The sink must copy what it wants to keep, since the sheet is cleared right after. x and the
    // modes carry over to the next sheet, and a sheet without text is handed out and counted too.
    if (p.sink) p.sink(p.context, p.sheet);
    ++p.sheetsOut;
    p.sheet.runs.clear();
    p.sheet.text.clear();
    p.sheet.halves.clear();
    p.y = 0;
}

void Feed(EscpInterpreter &p, int units) {
    p.y += units;
    // What a feed overshoots is dropped, not carried over: the next sheet starts at y 0.
    if (p.y >= EscpPaperLength) Eject(p);
}

void LineFeed(EscpInterpreter &p) {
    // A line feed also returns the carriage, so LF alone and CR LF end at the same place.
    p.x = p.leftMargin;
    p.oneLineDoubleWidth = false;
    Feed(p, p.lineSpacing);
}

void Place(EscpInterpreter &p, std::uint8_t ch, int w) {
    EscpSheet &s = p.sheet;
    const std::int32_t px = p.x + EscpPaperOffset;
    // A character past the paper, or beyond the sheet's limit, is counted and not stored;
    // PrintCharacter still moves x on, so what follows keeps its place.
    if (px + w > PaperEdge(p) || s.text.size() >= MaxCharactersPerSheet) {
        ++p.lostCharacters;
        return;
    }
    const std::uint8_t a = Attributes(p);
    if (!s.runs.empty()) {
        EscpRun &r = s.runs.back();
        // A run holds one line, one look and one pitch without gaps, and its text is one piece of
        // s.text. A character joins only if it starts where the run ends: x 100 with 3 characters
        // of 72 takes the next at 316.
        if (r.y == p.y && r.attributes == a && r.pitch == w &&
            r.x + static_cast<std::int32_t>(r.length) * w == px &&
            r.start + r.length == s.text.size()) {
            ++r.length;
            s.text.push_back(static_cast<char>(ch));
            return;
        }
    }
    s.runs.push_back(EscpRun{px, p.y, static_cast<std::uint16_t>(w), a,
                             static_cast<std::uint32_t>(s.text.size()), 1});
    s.text.push_back(static_cast<char>(ch));
}

void PrintCharacter(EscpInterpreter &p, std::uint8_t ch) {
    const int w = Pitch(p);
    // Wraps before the character that would cross the edge. At the left margin it does not wrap,
    // or a character wider than the line would only feed paper.
    if (p.x + w > RightEdge(p) && p.x > p.leftMargin) LineFeed(p);
    // Feed ejects only once y reaches the paper's end, so a line can start too low for a
    // character's height; such a character goes to the top of the next sheet at the same x.
    if (p.y + EscpCharHeight > EscpPaperLength) Eject(p);
    Place(p, ch, w);
    p.x += w;
}

// Prints a stretch of characters (data[0] is one); gives how many it took.
// After the first, those that fit on the line and the paper join its run at
// once: text is most of any stream.
std::size_t PrintStretch(EscpInterpreter &p, const std::uint8_t *data, std::size_t size) {
    PrintCharacter(p, data[0]);
    std::size_t n = 1;
    while (n < size && data[n] >= 0x20 && !(p.upperControls && data[n] >= 0x80 && data[n] < 0xA0))
        ++n;
    if (n == 1) return 1;
    EscpSheet &s = p.sheet;
    const int w = Pitch(p);
    const std::int32_t px = p.x + EscpPaperOffset;
    if (s.runs.empty()) return 1;
    EscpRun &r = s.runs.back();
    // The first character may have been lost or may have changed the line or the pitch. Unless the
    // last run ends exactly at the new x, the rest goes back to EscpFeed and is placed one by one.
    if (r.y != p.y || r.pitch != w || r.x + static_cast<std::int32_t>(r.length) * w != px) return 1;
    std::size_t fit = n - 1;
    // Whole characters only: 280 units left at pitch 72 take 3. The character after them comes
    // back through PrintCharacter, which does the wrapping.
    fit = std::min<std::size_t>(fit, std::max(0, RightEdge(p) - p.x) / w);
    fit = std::min<std::size_t>(fit, std::max(0, PaperEdge(p) - px) / w);
    fit = std::min<std::size_t>(fit, MaxCharactersPerSheet -
                                         std::min(MaxCharactersPerSheet, s.text.size()));
    s.text.append(reinterpret_cast<const char *>(data + 1), fit);
    r.length += static_cast<std::uint32_t>(fit);
    p.x += static_cast<std::int32_t>(fit) * w;
    return 1 + fit;
}

void Tab(EscpInterpreter &p) {
    const int w = Pitch(p);
    for (int i = 0; i < p.tabCount; ++i) {
        // Stops are kept as columns and measured in the pitch now in force: column 8 is at 576 for
        // pitch 72 but at 288 for pitch 36. The first stop beyond x is the nearest because the
        // list ascends; if it lies past the right edge, the tab does nothing.
        const std::int32_t to = p.leftMargin + p.tabs[i] * w;
        if (to > p.x) {
            if (to <= RightEdge(p)) p.x = to;
            return;
        }
    }
}

void MoveTo(EscpInterpreter &p, std::int32_t to) {
    // A target outside the margins is ignored, not moved to the nearest margin.
    if (to >= p.leftMargin && to <= RightEdge(p)) p.x = to;
}

bool OnOff(std::uint8_t n, bool &flag) {
    if (n == 0 || n == '0')
        flag = false;
    else if (n == 1 || n == '1')
        flag = true;
    else
        return false;
    return true;
}

std::uint64_t Count16(const std::uint8_t *q) {
    // Low byte first: 0x2C 0x01 is 44 + 256 = 300.
    return q[0] + 256u * q[1];
}

// Column data of ESC * by its density mode.
std::uint64_t BytesPerColumn(std::uint8_t m) {
    switch (m) {
    case 32:
    case 33:
    case 38:
    case 39:
    case 40:
        return 3;
    case 71:
    case 72:
    case 73:
        return 6;
    default:
        return 1;
    }
}

void StartSkip(EscpInterpreter &p, std::uint64_t bytes) {
    // Skipped data moves neither x nor y and adds no run, so a sheet with graphics alone counts as
    // empty in EscpFinish.
    p.skipLeft = bytes;
    p.parse = bytes ? EscpParse::SkipData : EscpParse::Text;
}

void StartList(EscpInterpreter &p, std::uint8_t budget) {
    p.nulBudget = budget;
    p.parametersGot = 0; // the last value of the list, for the ascending rule
    p.parse = EscpParse::SkipToNul;
    // The old stops go before the first new one arrives, so ESC D NUL leaves none.
    if (p.command == 'D') p.tabCount = 0;
}

// Runs a complete command; may switch the parser to skipping its data.
void Execute(EscpInterpreter &p) {
    const std::uint8_t *q = p.parameters;
    // Set before the switch, so that a command with data or a list to follow can override it.
    p.parse = EscpParse::Text;
    switch (p.command) {
    case '@':
        ResetMode(p);
        break;
    case 'A':
        // n/72 inch is 3n units; on 24 pins n/60 inch is 3.6n, rounded: 8 gives 146 / 5 = 29.
        // Values above 85 leave the spacing as it was.
        if (q[0] <= 85) p.lineSpacing = p.twentyFourPin ? (q[0] * 18 + 2) / 5 : 3 * q[0];
        break;
    case '6':
        p.upperControls = false;
        break;
    case '7':
        p.upperControls = true;
        break;
    case '0':
        p.lineSpacing = 27;
        break;
    case '1':
        p.lineSpacing = 21;
        break;
    case '2':
        p.lineSpacing = 36;
        break;
    case '3':
        p.lineSpacing = Feed180(p, q[0]);
        break;
    case 'J':
        Feed(p, Feed180(p, q[0]));
        break;
    case 'j':
        p.y = std::max(0, p.y - Feed180(p, q[0]));
        break;
    case 'E':
        p.emphasized = true;
        break;
    case 'F':
        p.emphasized = false;
        break;
    case 'G':
        p.doubleStrike = true;
        break;
    case 'H':
        p.doubleStrike = false;
        break;
    case '4':
        p.italic = true;
        break;
    case '5':
        p.italic = false;
        break;
    case '-':
        OnOff(q[0], p.underline);
        break;
    case 'W':
        OnOff(q[0], p.doubleWidth);
        break;
    case 'M':
        p.elite = true;
        p.fifteenCpi = false;
        break;
    case 'P':
        p.elite = false;
        p.fifteenCpi = false;
        break;
    case 'g':
        p.fifteenCpi = true;
        p.elite = false;
        break;
    case SI:
        p.condensed = true;
        break;
    case SO:
        p.oneLineDoubleWidth = true;
        break;
    case '!':
        // One byte replaces all these modes together, so a bit left at 0 turns its mode off: 0x2C
        // gives condensed, emphasized and double width, and ends italic and underline.
        p.elite = q[0] & 0x01;
        p.fifteenCpi = false;
        p.condensed = q[0] & 0x04;
        p.emphasized = q[0] & 0x08;
        p.doubleStrike = q[0] & 0x10;
        p.doubleWidth = q[0] & 0x20;
        p.italic = q[0] & 0x40;
        p.underline = q[0] & 0x80;
        break;
    case '$':
        // Steps of 1/60 inch from the left margin: 60 is 720 units, one inch.
        MoveTo(p, p.leftMargin + static_cast<std::int32_t>(Count16(q)) * 12);
        break;
    case '\\':
        // The count is signed, in steps of 1/120 inch: 0xF6 0xFF is -10, which moves 60 units
        // left.
        MoveTo(p, p.x + static_cast<std::int16_t>(Count16(q)) * 6);
        break;
    case 'l': {
        const std::int32_t m = q[0] * Pitch(p);
        // Margins are fixed in units at the pitch of this moment; a later change of pitch does not
        // move them. Here and in ESC Q a margin is taken only if one character still fits between
        // the two.
        if (m + Pitch(p) <= p.rightMargin) {
            p.leftMargin = m;
            p.x = std::max(p.x, m);
        }
        break;
    }
    case 'Q': {
        const std::int32_t m = std::min<std::int32_t>(q[0] * Pitch(p), EscpCarriageWidth);
        if (m >= p.leftMargin + Pitch(p)) p.rightMargin = m;
        break;
    }
    case 'C':
        // A first byte of 0 asks for one more, and Execute runs again when it comes. q[0] is still
        // 0 then, so parametersWanted tells the second run from the first.
        if (q[0] == 0 && p.parametersWanted == 1) { // ESC C NUL n: length in inches
            p.parametersWanted = 2;
            p.parse = EscpParse::Parameters;
        }
        break; // the paper is a fixed A4 sheet; a form length changes nothing
    case 'B':
        StartList(p, 16);
        break;
    case 'D':
        StartList(p, 32);
        break;
    case 'b':
        StartList(p, 16);
        break;
    case '*':
        // The count is in columns, not bytes: mode 33 with 100 columns skips 300 bytes.
        StartSkip(p, Count16(q + 1) * BytesPerColumn(q[0]));
        break;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        StartSkip(p, Count16(q));
        break;
    case '^':
        StartSkip(p, Count16(q + 1) * 2);
        break;
    case '(':
        // ESC ( ~ with a count of 0 marks where a half of the sheet ends, at the current position.
        // Beyond the limit the mark is dropped, but its bytes are still consumed.
        if (q[0] == '~' && Count16(q + 1) == 0) {
            if (p.sheet.halves.size() < MaxHalvesPerSheet)
                p.sheet.halves.push_back(EscpHalfEnd{p.y, p.x + EscpPaperOffset});
            break;
        }
        StartSkip(p, Count16(q + 1));
        break;
    case '&':
        StartSkip(p, q[2] >= q[1] ? (q[2] - q[1] + 1) * 12u : 0u);
        break;
    case '.': {
        // Rows times the bytes of a row, its dots rounded up to whole bytes: 24 rows of 100 dots
        // are 24 * 13 = 312. For compressed data this is the unpacked size, so RleByte must follow
        // the packing to find the end.
        const std::uint64_t bytes = q[3] * ((Count16(q + 4) + 7) / 8);
        if (q[0] == 1 && bytes) {
            p.rasterLeft = bytes;
            p.rleLiterals = 0;
            p.rleRepeat = false;
            p.parse = EscpParse::RasterRle;
        } else {
            StartSkip(p, bytes);
        }
        break;
    }
    default:
        break; // known by its length only, or unknown: nothing to print
    }
}

void BeginCommand(EscpInterpreter &p, std::uint8_t c) {
    p.command = c;
    p.parametersGot = 0;
    p.parametersWanted = static_cast<std::uint8_t>(EscpParameterCount(c));
    if (p.parametersWanted)
        p.parse = EscpParse::Parameters;
    else
        Execute(p);
}

void ControlOrCharacter(EscpInterpreter &p, std::uint8_t b) {
    // With upperControls on, 0x8C acts as FF and 0x9B as ESC.
    if (p.upperControls && b >= 0x80 && b < 0xA0) b = static_cast<std::uint8_t>(b - 0x80);
    if (b >= 0x20) {
        PrintCharacter(p, b);
        return;
    }
    switch (b) {
    case CR:
        p.x = p.leftMargin;
        break;
    case LF:
    case VT:
        LineFeed(p);
        break;
    case FF:
        p.x = p.leftMargin;
        p.oneLineDoubleWidth = false;
        Eject(p);
        break;
    case BS:
        // A step that would pass the left margin is not taken at all.
        if (p.x - Pitch(p) >= p.leftMargin) p.x -= Pitch(p);
        break;
    case HT:
        Tab(p);
        break;
    case SI:
        p.condensed = true;
        break;
    case DC2:
        p.condensed = false;
        break;
    case SO:
        p.oneLineDoubleWidth = true;
        break;
    case DC4:
        p.oneLineDoubleWidth = false;
        break;
    case ESC:
        p.parse = EscpParse::Command;
        break;
    default:
        break; // other control codes print nothing
    }
}

// One byte of a list that ends with NUL, with a value not above the one
// before it, or when it is full.
void ListByte(EscpInterpreter &p, std::uint8_t b) {
    // The byte that ends the list is swallowed, not printed: in 10 20 5 the 5 ends it. This also
    // keeps the stops ascending, as Tab needs.
    if (b == 0 || b <= p.parametersGot) {
        p.parse = EscpParse::Text;
        return;
    }
    p.parametersGot = b;
    if (p.command == 'D') p.tabs[p.tabCount++] = b;
    if (--p.nulBudget == 0) p.parse = EscpParse::Text;
}

void RleByte(EscpInterpreter &p, std::uint8_t b) {
    // A counter below 128 announces that many plus one literal bytes; from 128 up, the single byte
    // after it stands for 257 - b: 253 makes the next byte count as 4.
    if (p.rleRepeat) {
        p.rleRepeat = false;
        p.rasterLeft -= std::min<std::uint64_t>(p.rleLiterals, p.rasterLeft);
        p.rleLiterals = 0;
    } else if (p.rleLiterals) {
        --p.rleLiterals;
        --p.rasterLeft;
    } else if (b < 128) {
        p.rleLiterals = b + 1;
    } else {
        p.rleLiterals = 257 - b;
        p.rleRepeat = true;
    }
    // The unpacked size alone ends the data, even within a packet; the next ESC . clears what is
    // left of the counters.
    if (p.rasterLeft == 0) p.parse = EscpParse::Text;
}

} // namespace

int EscpParameterCount(std::uint8_t c) {
    switch (c) {
    case '!':
    case '%':
    case '+':
    case '-':
    case '/':
    case '3':
    case 'A':
    case 'C':
    case 'I':
    case 'J':
    case 'N':
    case 'Q':
    case 'R':
    case 'S':
    case 'U':
    case 'W':
    case 'a':
    case 'b':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'm':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'w':
    case 'x':
    case ' ':
    case 0x19:
        // Commands that Execute does nothing with are listed too, so that their parameters are not
        // printed as text.
        return 1;
    case '$':
    case '?':
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
    case '\\':
    case 'c':
    case 'e':
    case 'f':
        return 2;
    case '&':
    case '*':
    case ':':
    case 'X':
    case '^':
    case '(':
        return 3;
    case '.':
        return 6;
    default:
        return 0;
    }
}

void EscpInit(EscpInterpreter &p, EscpSheetSink sink, void *context) {
    p.sink = sink;
    p.context = context;
    p.sheet.runs.clear();
    p.sheet.text.clear();
    p.sheet.halves.clear();
    p.sheetsOut = 0;
    p.lostCharacters = 0;
    p.y = 0;
    // Both are cleared here, so a caller who wants either must set it after EscpInit.
    p.twentyFourPin = false;
    p.boundless = false;
    ResetMode(p);
    p.parse = EscpParse::Text;
    p.command = 0;
    p.parametersGot = p.parametersWanted = 0;
    p.nulBudget = 0;
    p.skipLeft = p.rasterLeft = 0;
    p.rleLiterals = 0;
    p.rleRepeat = false;
}

void EscpFeed(EscpInterpreter &p, const std::uint8_t *data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        switch (p.parse) {
        case EscpParse::Text:
            if (b >= 0x20 && !(p.upperControls && b >= 0x80 && b < 0xA0))
                i += PrintStretch(p, data + i, size - i) - 1;
            else
                ControlOrCharacter(p, b);
            break;
        case EscpParse::Command:
            BeginCommand(p, b);
            break;
        case EscpParse::Parameters:
            // At most six parameters are collected, the count for ESC . in EscpParameterCount; the
            // array must hold them.
            p.parameters[p.parametersGot++] = b;
            if (p.parametersGot == p.parametersWanted) Execute(p);
            break;
        case EscpParse::SkipData: {
            const std::uint64_t n = std::min<std::uint64_t>(p.skipLeft, size - i);
            p.skipLeft -= n;
            // One less, because the loop's own step adds the last byte.
            i += n - 1;
            if (p.skipLeft == 0) p.parse = EscpParse::Text;
            break;
        }
        case EscpParse::SkipToNul:
            ListByte(p, b);
            break;
        case EscpParse::RasterRle:
            RleByte(p, b);
            break;
        }
    }
}

void EscpFinish(EscpInterpreter &p) {
    p.parse = EscpParse::Text;
    // A command still unfinished is dropped, and a sheet without text does not come out.
    if (!p.sheet.runs.empty()) Eject(p);
}

void EscpTakeOut(EscpInterpreter &p) {
    p.x = p.leftMargin;
    p.oneLineDoubleWidth = false;
    // Unlike FF, this gives no blank sheet when nothing was printed; the marks and y are then
    // cleared here instead of by Eject. The parser's state stays, so a command under way
    // continues.
    if (!p.sheet.runs.empty()) Eject(p);
    p.sheet.halves.clear();
    p.y = 0;
}

namespace {
void CollectSheet(void *context, const EscpSheet &sheet) {
    static_cast<std::vector<EscpSheet> *>(context)->push_back(sheet);
}
} // namespace

std::vector<EscpSheet> EscpLayout(const std::string &bytes) {
    std::vector<EscpSheet> sheets;
    EscpInterpreter p;
    // With the settings EscpInit leaves, the layout is that of a 9-pin printer with margins and
    // paper edge in force.
    EscpInit(p, CollectSheet, &sheets);
    EscpFeed(p, reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    EscpFinish(p);
    return sheets;
}
