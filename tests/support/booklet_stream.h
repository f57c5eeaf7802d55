// A stand-in for the program's own printing, for the PDF tests and benchmark:
// the printer stream of a booklet exactly as the sheet-side table has it
// (set-up codes, one line per slot, end-of-side codes, sides in saddle-stitch
// order), with the default page layout of 53 lines and a centred foot.
#pragma once
#include <functional>
#include <string>

namespace booklet {

constexpr int LinesPerPage = 53;
constexpr int LineWidth = 100;
constexpr int Slots = LinesPerPage + 4;

// The text of slot 1..Slots of page p, before padding.
using PageSlotText = std::function<std::string(int page, int slot)>;

inline std::string Padded(std::string s) {
    if (s.size() < LineWidth) s.append(LineWidth - s.size(), ' ');
    return s;
}

inline std::string TrimmedRight(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20)
        s.pop_back();
    return s;
}

// The foot of page p: "Page p" centred in the line width.
inline std::string Foot(int page) {
    const std::string t = "Page " + std::to_string(page);
    const std::size_t before = (LineWidth - t.size()) / 2;
    return std::string(before, ' ') + t + std::string(LineWidth - before - t.size(), ' ');
}

// The stream of pages 1..n; page 0 stands for a blank half.
inline std::string Stream(int n, const PageSlotText &text) {
    auto line = [&](int page, int slot) { return page ? text(page, slot) : std::string(); };
    std::string out;
    int i = 1, j = n, k = (4 - n % 4) % 4;
    for (;;) {
        const int front = i;
        int other;
        if (k > 0) {
            other = 0;
            --k;
        } else {
            other = j--;
        }
        const int left = (front & 1) ? other : front;
        const int right = (front & 1) ? front : other;
        const bool last = j <= i;
        out += "\x1b\x41\x08\x0f\r\n";
        for (int t = 1; t <= Slots; ++t) {
            std::string r = Padded(line(right, t));
            if (t != 1 && t != Slots) r = TrimmedRight(r);
            out += Padded(line(left, t)) + r + "\r\n";
        }
        out += "\x12\x0c";
        ++i;
        if (last) break;
    }
    return out;
}

} // namespace booklet
