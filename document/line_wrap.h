// One line of a text turned into body lines, as its characters stream in:
// tabs expanded to stops every 8 columns of the whole line, the first form
// feed of a body line taken out (the page ends after that body line), and a
// line longer than a body line wrapped at a blank or cut, as the rule says.
// A line is never held whole: at most one body line is kept.
//
// Each body line comes in two forms: the text as it is written (UTF-8) and
// its CP866 form, a byte a column, with stand-ins for what CP866 lacks. A
// character takes as many columns as the wider of its two forms: its cells
// on a terminal's grid (two for a wide one, none for a combining mark) and
// the bytes of its CP866 stand-in ("..." for an ellipsis). A wide
// character's CP866 form is '?' and a blank, so that the columns line up.
// Both forms so have the same lines, and a text of characters one cell wide
// wraps as its CP866 form always did. Between two characters of which one
// is wide (ideographs, kana, Hangul, emoji) a line may break without a
// blank, except before closing and after opening punctuation; a word of
// narrow letters breaks only at a blank.
//
// A text's control codes (other than the tab and the first form feed of a
// body line) are '?' in the CP866 form, where a printer would obey them, and
// their DOS pictures in the Unicode one (U+263A for 0x01); with stripAnsi an
// ANSI escape sequence (ESC [ ... final letter, colours among them) goes
// whole.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/utf8.h"
#include "document/long_lines.h"
#include "document/page_buffer.h"

constexpr std::size_t BodyLineChars = 100; // columns of a body line
constexpr std::size_t CutReadChars = 255;  // characters of a line read under the cut rule

struct BodyLine {
    const char *text; // CP866, a byte a column
    std::size_t len;
    // The line as written; nullptr when it is its CP866 form read as the DOS
    // screen shows it (Cp866TextChar), as every line of a CP866 text is.
    const char *utf8;
    std::size_t utf8Len;
    bool formFeed;           // the page ends after this body line
    PageQuestionMarks marks; // what its CP866 form prints as '?' for something else
};

// Takes one body line; false stops the line (the store is full or failed).
using BodyLineSink = bool (*)(void *ctx, const BodyLine &line);

// What the text's bytes are: CP866, a byte a character, or UTF-8.
enum class TextForm : std::uint8_t { Cp866, Utf8 };

struct LineWrap {
    LongLineRule rule;
    std::size_t width; // columns of a body line under the wrap rule (1 to 100)
    bool stripAnsi;
    BodyLineSink sink;
    void *ctx;
    // The body line being made: its CP866 form, what each column holds, and
    // where each column's character starts in the Unicode form, which is
    // kept only once the line holds something that is not its CP866 byte.
    char piece[BodyLineChars];
    std::uint8_t kind[BodyLineChars];
    std::uint16_t uAt[BodyLineChars];
    char upiece[MaxUnicodeLineBytes];
    std::size_t len;  // columns in piece
    std::size_t ulen; // bytes in upiece
    bool unicode;     // upiece and uAt are kept
    std::size_t
        breakAt; // the line may end before column breakAt (a blank there is dropped); 0: nowhere
    long formFeedAt;         // where the body line's form feed was taken out; -1: none
    bool skipping;           // after a wrap: blanks before the next body line go
    bool nonBlank;           // piece holds a non-blank character
    bool over;               // cut: the line had characters past the 100th column
    bool stopped;            // the sink said stop
    bool lastWide;           // the character before was wide
    bool lastOpens;          // the character before opens (a bracket, a quote): no break after it
    unsigned long column;    // of the whole line, for the tab stops
    unsigned long read;      // characters of the line taken (cut: at most 255)
    unsigned pieces;         // body lines given of this line
    unsigned long longLines; // lines wrapped (or cut) since LineWrapInit
    Utf8Decoder utf8;        // a character that the end of a part cut
    char held[32];           // stripAnsi: an escape sequence not yet complete
    std::uint8_t heldLen;
};

// width: where the wrap rule breaks a line, so that a body line and the left
// margin before it fit the line width; the cut rule always cuts at 100.
void LineWrapInit(LineWrap &w, LongLineRule rule, BodyLineSink sink, void *ctx,
                  bool stripAnsi = false, std::size_t width = BodyLineChars);
// The next n bytes of the current line (without its end), in the form the
// text has. False when the sink stopped the line.
bool LineWrapFeed(LineWrap &w, const std::uint8_t *text, std::size_t n,
                  TextForm form = TextForm::Cp866);
// The line ended: its last body line goes to the sink, and the next
// LineWrapFeed starts a new line. False when the sink stopped.
bool LineWrapEnd(LineWrap &w);
