#include "document/running_head.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/cp866.h"
#include "base/strings.h"
#include "base/text_cells.h"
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

std::string NumberedHead(std::uint16_t number) {
    std::string s = HeadWithFields(Settings.HeadText.str());
    std::string digits = NumberToText(number);
    std::size_t at = s.find(NumberPlaceholder);
    if (at != std::string::npos)
        s.replace(at, 1, digits);
    else
        s = digits + ' ' + s;
    return Cut(s, MaxHeadChars);
}
} // namespace

void SetHeadWidth(int columns) {
    HeadWidth = columns;
}

std::string TodayText() {
    std::time_t now = std::time(nullptr);
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char *end = nullptr;
        const long long v = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == 0 && v >= 0) now = static_cast<std::time_t>(v);
    }
    std::tm t{};
    localtime_r(&now, &t);
    char b[48];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return b;
}

std::string HeadWithFields(const std::string &head) {
    if (head.find('%') == std::string::npos) return head;
    std::string out, name;
    std::size_t nameAt = std::string::npos;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        const char next = i + 1 < head.size() ? head[i + 1] : 0;
        if (c != '%' || (next != 'f' && next != 'n' && next != 'd' && next != '%')) {
            out += c;
            continue;
        }
        ++i;
        if (next == '%')
            out += '%';
        else if (next == 'n')
            out += NumberToText(Document.PageCount);
        else if (next == 'd')
            out += TodayText();
        else if (nameAt == std::string::npos)
            nameAt = out.size(); // the first %f gets the name, cut to fit
    }
    if (nameAt != std::string::npos) {
        name = Utf8ToCp866(Document.TypedName);
        // The name's end says most: what does not fit goes from its front.
        // Beside it, the text's highest page number, in the placeholder's
        // place or in front with a blank: no more, or a head of the run's
        // width, which it sets itself, would lose the name's front for nothing.
        const std::size_t width = static_cast<std::size_t>(std::max(AlignWidth(), 1));
        const std::size_t digits =
            Settings.NumberPages ? NumberToText(Settings.NumberOffset + Document.PageCount).size()
                                 : 0;
        const bool inPlace = out.find(NumberPlaceholder) != std::string::npos;
        const std::size_t rest = digits == 0 ? out.size()
                                 : inPlace   ? out.size() - 1 + digits
                                             : out.size() + digits + 1;
        const std::size_t room = width > rest ? width - rest : 0;
        if (name.size() > room)
            name = room > 3 ? ".." + name.substr(name.size() - (room - 2)) : std::string();
        out.insert(nameAt, name);
    }
    return out;
}

std::string UnalignedHead(std::uint16_t number) {
    return NumberedHead(number);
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
    std::string line;
    HeadUnderlined[side] = false;
    if (Settings.NumberPages) {
        // No head line at all on the first page: the slot is not written.
        if (page == 1 && Settings.NoNumberOnFirstPage) return;
        line = ComposeHead(static_cast<std::uint16_t>(Settings.NumberOffset + page));
        HeadUnderlined[side] = Settings.UnderlineHead != 0;
    } else {
        std::string text = Settings.HeadText.str();
        if (text.find(NumberPlaceholder) == std::string::npos) line = HeadWithFields(text);
    }
    line = Cut(line, MaxLineChars);
    const int slot = CurrentPageGeometry().headSlot;
    auto control = [](char c) { return static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F; };
    if (std::any_of(line.begin(), line.end(), control)) {
        char text[3 * MaxLineChars];
        SetUnicodeSlot(side, slot,
                       std::string_view(text, AppendCp866AsText(text, line.data(), line.size())));
        std::replace_if(line.begin(), line.end(), control, '?');
    } else {
        ResetUnicodeSlot(side, slot);
    }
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
