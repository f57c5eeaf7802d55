#include "document/running_head.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/cp866.h"
#include "base/strings.h"
#include "base/text_cells.h"
#include "base/time_now.h"
#include "base/utf8.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_geometry.h"
#include "settings/settings.h"

namespace {
constexpr std::size_t MaxHeadChars = 117;
int HeadWidth = 0;

int AlignWidth() {
    return HeadWidth > 0 ? HeadWidth : Settings.LineWidth;
}

std::string FillFields(const std::string &head, bool unicode);

// At most cells cells of a UTF-8 text, from its start.
std::string CellsCut(const std::string &utf8, std::size_t cells) {
    return utf8.substr(0, PrefixWithinCells(utf8, cells));
}

// With unicode, in the text's own characters (FillFields).
std::string NumberedHead(std::uint16_t number, bool unicode = false) {
    std::string s = unicode ? FillFields(Settings.HeadText.str(), true)
                            : HeadWithFields(Settings.HeadText.str());
    std::string digits = NumberToText(number);
    std::size_t at = s.find(NumberPlaceholder);
    if (at != std::string::npos)
        s.replace(at, 1, digits);
    else
        s = digits + ' ' + s;
    return unicode ? CellsCut(s, MaxHeadChars) : Cut(s, MaxHeadChars);
}

// The text's name as typed, as a page shows it: its control codes as their
// DOS pictures, a piece that is no UTF-8 as U+FFFD.
std::string NameAsText() {
    std::string out;
    Utf8Decoder d{};
    const std::string &name = Document.TypedName;
    Utf8FeedBlock(
        d, reinterpret_cast<const std::uint8_t *>(name.data()), name.size(),
        [&](char32_t cp) {
            AppendUtf8(out,
                       cp < 0x20 || cp == 0x7F ? Cp866TextChar(static_cast<std::uint8_t>(cp)) : cp);
        },
        [&] { AppendUtf8(out, 0xFFFD); });
    if (Utf8InCharacter(d)) AppendUtf8(out, 0xFFFD);
    return out;
}

// The end of a UTF-8 text that takes at most cells cells.
std::string CellsFromEnd(const std::string &utf8, std::size_t cells) {
    const std::string_view text(utf8);
    std::size_t left = TextCells(text); // from at on
    for (std::size_t at = 0; at < text.size();) {
        if (left <= cells) return utf8.substr(at);
        std::size_t next = at + 1;
        while (next < text.size() && (static_cast<std::uint8_t>(text[next]) & 0xC0) == 0x80)
            ++next;
        const std::size_t taken = TextCells(text.substr(at, next - at));
        left = left > taken ? left - taken : 0;
        at = next;
    }
    return std::string();
}

// The head text with its fields filled in. With unicode, in the text's own
// characters (UTF-8), as the Unicode page holds them: the head's CP866 as a
// text shows it, the placeholder kept as its byte, and the name as typed,
// which CP866 may have no place for (a Greek or Chinese name), cut to the
// same room in cells.
std::string FillFields(const std::string &head, bool unicode) {
    if (head.find('%') == std::string::npos && !unicode) return head;
    std::string out, name;
    std::size_t cells = 0; // the columns of out; the placeholder counts one
    std::size_t nameAt = std::string::npos;
    auto add = [&](const std::string &s) {
        out += s;
        cells += s.size();
    };
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        const char next = i + 1 < head.size() ? head[i + 1] : 0;
        if (c != '%' || (next != 'f' && next != 'n' && next != 'd' && next != '%')) {
            if (unicode && c != NumberPlaceholder)
                AppendUtf8(out, Cp866TextChar(static_cast<std::uint8_t>(c)));
            else
                out += c;
            ++cells;
            continue;
        }
        ++i;
        if (next == '%')
            add("%");
        else if (next == 'n')
            add(NumberToText(Document.PageCount));
        else if (next == 'd')
            add(TodayText());
        else if (nameAt == std::string::npos)
            nameAt = out.size(); // the first %f gets the name, cut to fit
    }
    if (nameAt != std::string::npos) {
        name = unicode ? NameAsText() : Utf8ToCp866(Document.TypedName);
        // The name's end says most: what does not fit goes from its front.
        // Beside it, the text's highest page number, in the placeholder's
        // place or in front with a blank: no more, or a head of the run's
        // width, which it sets itself, would lose the name's front for nothing.
        const std::size_t width = static_cast<std::size_t>(std::max(AlignWidth(), 1));
        const std::size_t digits =
            Settings.NumberPages ? NumberToText(Settings.NumberOffset + Document.PageCount).size()
                                 : 0;
        const bool inPlace = out.find(NumberPlaceholder) != std::string::npos;
        const std::size_t rest = digits == 0 ? cells
                                 : inPlace   ? cells - 1 + digits
                                             : cells + digits + 1;
        const std::size_t room = width > rest ? width - rest : 0;
        const std::size_t nameCells = unicode ? TextCells(name) : name.size();
        if (nameCells > room)
            name = room <= 3 ? std::string()
                   : unicode ? ".." + CellsFromEnd(name, room - 2)
                             : ".." + name.substr(name.size() - (room - 2));
        out.insert(nameAt, name);
    }
    return out;
}

// The numbered head aligned in its width, in the text's own characters.
std::string UnicodeComposedHead(std::uint16_t number) {
    std::string s = NumberedHead(number, true);
    const std::size_t width = static_cast<std::size_t>(std::max(AlignWidth(), 0));
    const std::size_t cells = TextCells(s);
    if (cells < width && Settings.HeadAlign <= 2) {
        const std::size_t blanks = width - cells;
        const std::size_t before = Settings.HeadAlign == 0   ? 0
                                   : Settings.HeadAlign == 1 ? blanks
                                                             : blanks / 2;
        s = std::string(before, ' ') + s + std::string(blanks - before, ' ');
    }
    return CellsCut(s, MaxHeadChars);
}
} // namespace

void SetHeadWidth(int columns) {
    HeadWidth = columns;
}

std::string TodayText() {
    const std::tm t = PrintTimeNow();
    char b[48];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return b;
}

std::string HeadWithFields(const std::string &head) {
    return FillFields(head, false);
}

std::string UnalignedHead(std::uint16_t number) {
    return NumberedHead(number);
}

std::size_t HeadColumns(std::uint16_t number) {
    const std::string text = Settings.HeadText.str();
    const bool named = text.find("%f") != std::string::npos;
    if (Settings.NumberPages)
        return std::max(NumberedHead(number).size(),
                        named ? TextCells(NumberedHead(number, true)) : 0);
    if (text.find(NumberPlaceholder) != std::string::npos) return 0;
    return std::max(HeadWithFields(text).size(), named ? TextCells(FillFields(text, true)) : 0);
}

std::string ComposeHead(std::uint16_t number) {
    std::string s = NumberedHead(number);
    int width = AlignWidth();
    switch (Settings.HeadAlign) {
    case 0:
        s = PadRight(s, width);
        break;
    case 1:
        s = PadLeft(s, width);
        break;
    case 2:
        s = CenterText(s, width);
        break;
    default:
        break;
    }
    return Cut(s, MaxHeadChars);
}

void PutHeadLine(std::uint16_t page, int side) {
    std::string line, unicode;
    HeadUnderlined[side] = false;
    // A name field may hold what CP866 has no place for: the head is then
    // composed in the text's own characters too, for the Unicode page.
    const std::string text = Settings.HeadText.str();
    const bool named = text.find("%f") != std::string::npos;
    if (Settings.NumberPages) {
        // No head line at all on the first page: the slot is not written.
        if (page == 1 && Settings.NoNumberOnFirstPage) return;
        const auto number = static_cast<std::uint16_t>(Settings.NumberOffset + page);
        line = ComposeHead(number);
        if (named) unicode = UnicodeComposedHead(number);
        HeadUnderlined[side] = Settings.UnderlineHead != 0;
    } else if (text.find(NumberPlaceholder) == std::string::npos) {
        line = HeadWithFields(text);
        if (named) unicode = FillFields(text, true);
    }
    line = Cut(line, MaxLineChars);
    const int slot = CurrentPageGeometry().headSlot;
    auto control = [](char c) { return static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F; };
    char shown[3 * MaxLineChars];
    const std::string_view asText(shown, AppendCp866AsText(shown, line.data(), line.size()));
    unicode = CellsCut(unicode, MaxLineChars);
    if (named && unicode != asText) {
        SetUnicodeSlot(side, slot, unicode);
        // The name's characters CP866 has no place for print as '?' in the
        // stream, and are counted with the body's.
        const auto marks = [](std::string_view t) { return std::count(t.begin(), t.end(), '?'); };
        const long more = marks(line) - marks(unicode);
        if (more > 0)
            UnicodePageBuffers[side].marks.noPlace = static_cast<std::uint16_t>(
                std::min<long>(UnicodePageBuffers[side].marks.noPlace + more, 0xFFFF));
    } else if (std::any_of(line.begin(), line.end(), control))
        SetUnicodeSlot(side, slot, asText);
    else
        ResetUnicodeSlot(side, slot);
    std::replace_if(line.begin(), line.end(), control, '?');
    PageSlot(side, slot).assign(line);
}

void AppendLaidOutLine(std::string &out, std::string_view text, std::size_t margin, bool trimEnd) {
    // At most 255 characters: one ShortString.
    constexpr std::size_t Max = 255;
    std::size_t len = text.size();
    std::size_t blanks = 0;
    if (trimEnd) {
        // What padding adds is blanks too: only the text's own end is looked at.
        while (len > 0 && static_cast<std::uint8_t>(text[len - 1]) <= 0x20)
            --len;
        if (len == 0) margin = 0;
    } else if (margin + len < Settings.LineWidth) {
        blanks = Settings.LineWidth - margin - len;
    }
    // Cut from the end: the padding first, then the text, then the margin.
    std::size_t over = margin + len + blanks > Max ? margin + len + blanks - Max : 0;
    for (std::size_t *part : {&blanks, &len, &margin}) {
        const std::size_t cut = over > *part ? *part : over;
        *part -= cut;
        over -= cut;
    }
    out.append(margin, ' ');
    if (len) out.append(text.data(), len);
    out.append(blanks, ' ');
}

std::string_view HeldSlotText(int slot, int side) {
    if (slot < 1 || slot > PageSlotCount) return {};
    const LineText &t = PageSlot(side, slot);
    return {t.text, static_cast<std::size_t>(t.len > MaxLineChars ? MaxLineChars : t.len)};
}

std::size_t SlotMargin(const PageGeometry &g, int slot) {
    if (slot < 1 || slot > PageSlotCount || IsEdgeSlot(g, slot)) return 0;
    return Settings.LeftMargin;
}

void AppendOutputLine(std::string &out, int slot, int side, bool trimEnd) {
    AppendLaidOutLine(out, HeldSlotText(slot, side), SlotMargin(CurrentPageGeometry(), slot),
                      trimEnd);
}

void AppendLaidOutUnicodeLine(std::string &out, std::string_view text, std::size_t margin,
                              bool trimEnd) {
    constexpr std::size_t Max = 255; // cells, as the CP866 line has characters
    if (trimEnd) {
        while (!text.empty() && static_cast<std::uint8_t>(text.back()) <= 0x20)
            text.remove_suffix(1);
        if (text.empty()) margin = 0;
    }
    const std::size_t cells = TextCells(text);
    std::size_t blanks = 0;
    if (!trimEnd && margin + cells < Settings.LineWidth)
        blanks = Settings.LineWidth - margin - cells;
    // Cut from the end: the padding first, then the text, then the margin.
    std::size_t over = margin + cells + blanks > Max ? margin + cells + blanks - Max : 0;
    const std::size_t cutBlanks = over > blanks ? blanks : over;
    blanks -= cutBlanks;
    over -= cutBlanks;
    if (over > 0) {
        const std::size_t bytes = PrefixWithinCells(text, over > cells ? 0 : cells - over);
        const std::size_t cut = cells - TextCells(text.substr(0, bytes));
        over = over > cut ? over - cut : 0;
        text = text.substr(0, bytes);
        margin -= over > margin ? margin : over;
    }
    out.append(margin, ' ');
    out.append(text);
    out.append(blanks, ' ');
}

void AppendUnicodeOutputLine(std::string &out, int slot, int side, bool trimEnd) {
    const std::string_view text =
        slot >= 1 && slot <= PageSlotCount ? UnicodeSlot(side, slot) : std::string_view();
    AppendLaidOutUnicodeLine(out, text, SlotMargin(CurrentPageGeometry(), slot), trimEnd);
}

std::string UnicodeOutputLine(int slot, int side) {
    std::string text;
    AppendUnicodeOutputLine(text, slot, side, false);
    return text;
}

std::string OutputLine(int slot, int side) {
    std::string text;
    AppendOutputLine(text, slot, side, false);
    return text;
}
