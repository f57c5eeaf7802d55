/*
 * Turns a sheet side into a record of bytes and back. A record is a fixed head, then the lines of
 * the left page and of the right one, each with a four-byte head of its own before its text. Both
 * directions walk the fields in the same order with the same widths, so a change to one needs the
 * same change in the other. The length in front lets a reader wait until the whole record has
 * come.
 */
#include "output/pdf/pdf_side_message.h"

#include <cstdint>
#include <cstring>

#include "base/cp866.h"

namespace {

constexpr std::size_t HeadBytes = 4 + 4 + 4 + 1 + 4;

void PutU16(std::string &out, std::size_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low byte first, as PutU16 writes: bytes 34 12 (hex) give 0x1234. The cast keeps a byte above
// 0x7F from being sign-extended over the higher ones.
std::uint32_t Get(const char *p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(p[i]);
    return v;
}

// The line's flag: it comes as its CP866 bytes.
constexpr char AsCp866 = 2;

// Whether the UTF-8 form is the CP866 text read as the DOS screen shows it.
bool IsCp866Form(const SideLine &l) {
    char shown[3 * 256 + 3]; // three bytes a character, and the last one's copy
    // The size limit keeps the conversion within shown, so it has to come before the call.
    if (l.text.size() > 256 || l.utf8.size() < l.text.size()) return false;
    const std::size_t n = AppendCp866AsText(shown, l.text.data(), l.text.size());
    return n == l.utf8.size() && std::memcmp(shown, l.utf8.data(), n) == 0;
}

} // namespace

void PdfPackSide(const SheetSide &side, std::string &out) {
    const std::size_t at = out.size();
    out.append(4, '\0'); // the length, below
    const PageGeometry &g = side.geometry;
    for (int v : {g.bodyLines, g.headSlot, g.footSlot, g.slots})
        out += static_cast<char>(v);
    PutU16(out, side.pages[LeftPage]);
    PutU16(out, side.pages[RightPage]);
    out += static_cast<char>((side.firstOfRun ? 1 : 0) | (side.ownJob ? 2 : 0));
    PutU16(out, side.runColumns);
    out += static_cast<char>(side.sheet);
    out += static_cast<char>(side.sheets);
    for (int page : {LeftPage, RightPage})
        for (int t = 1; t <= g.slots; ++t) {
            const SideLine &l = side.lines[page][t - 1];
            const bool cp866 = !l.utf8.empty() && IsCp866Form(l);
            const std::string &form = cp866 ? l.text : l.utf8;
            const std::size_t n = form.size() < 0xFFFF ? form.size() : 0xFFFF;
            out += static_cast<char>(l.margin);
            out += static_cast<char>((l.underlined ? 1 : 0) | (cp866 ? AsCp866 : 0));
            PutU16(out, n);
            out.append(form, 0, n);
        }
    // The length counts its own four bytes: a side of one slot with both lines empty is 17 + 2 * 4
    // = 25.
    const std::uint32_t length = static_cast<std::uint32_t>(out.size() - at);
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

std::size_t PdfUnpackSide(const char *data, std::size_t size, SheetSide &side) {
    if (size < 4) return 0;
    const std::size_t length = Get(data, 4);
    if (length < HeadBytes) {
        side.geometry.slots = 0;
        return size;
    }
    if (size < length) return 0;
    const char *p = data + 4;
    side.geometry.bodyLines = static_cast<std::uint8_t>(p[0]);
    side.geometry.headSlot = static_cast<std::uint8_t>(p[1]);
    side.geometry.footSlot = static_cast<std::uint8_t>(p[2]);
    side.geometry.slots = static_cast<std::uint8_t>(p[3]);
    side.pages[LeftPage] = static_cast<std::uint16_t>(Get(p + 4, 2));
    side.pages[RightPage] = static_cast<std::uint16_t>(Get(p + 6, 2));
    side.firstOfRun = p[8] & 1;
    side.ownJob = p[8] & 2;
    side.runColumns = static_cast<std::uint16_t>(Get(p + 9, 2));
    side.sheet = static_cast<std::uint8_t>(p[11]);
    side.sheets = static_cast<std::uint8_t>(p[12]);
    // Slots bound the index into side.lines, so they are checked before the loop. The record is
    // still passed over by its own length, and reading can go on after it.
    if (side.geometry.slots < 1 || side.geometry.slots > PageSlotCount) {
        side.geometry.slots = 0;
        return length;
    }
    p += 13;
    const char *end = data + length;
    for (int page : {LeftPage, RightPage})
        for (int t = 1; t <= side.geometry.slots; ++t) {
            SideLine &l = side.lines[page][t - 1];
            // The side may hold an earlier record's lines; clearing first leaves a line blank when
            // the record ends before it.
            l.text.clear();
            l.utf8.clear();
            l.margin = 0;
            l.underlined = false;
            if (end - p < 4) continue;
            const std::size_t n = Get(p + 2, 2);
            l.margin = static_cast<std::uint8_t>(p[0]);
            l.underlined = p[1] & 1;
            p += 4;
            // A text running past the record is dropped, and with p at the end the lines after it
            // stay blank.
            if (static_cast<std::size_t>(end - p) < n) {
                p = end;
                continue;
            }
            (p[-3] & AsCp866 ? l.text : l.utf8).assign(p, n);
            p += n;
        }
    return length;
}
