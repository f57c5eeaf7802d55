#include "document/running_head.h"

#include <algorithm>

#include "base/strings.h"
#include "document/page_buffer.h"
#include "document/page_geometry.h"
#include "settings/settings.h"

namespace {
constexpr std::size_t MaxHeadChars = 117;
}

std::string ComposeHead(std::uint16_t number) {
    std::string s = Settings.HeadText.str();
    std::string digits = NumberToText(number);
    std::size_t at = s.find(NumberPlaceholder);
    if (at != std::string::npos)
        s.replace(at, 1, digits);
    else
        s = digits + ' ' + s;
    s = Cut(s, MaxHeadChars);
    int width = Settings.LineWidth;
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
        if (text.find(NumberPlaceholder) == std::string::npos) line = text;
    }
    PageSlot(side, CurrentPageGeometry().headSlot).assign(Cut(line, MaxLineChars));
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

std::string OutputLine(int slot, int side) {
    std::string text;
    AppendOutputLine(text, slot, side, false);
    return text;
}
