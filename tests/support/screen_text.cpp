/*
 * Turns a rectangle of screen cells into multi-line text. Each public function checks the
 * rectangle, then hands EachRow a callback that appends one cell to the row being built.
 */
#include "support/screen_text.h"

#include "base/cp866.h"

namespace {

template <class Put> std::string EachRow(ScreenRect r, bool trim, Put put) {
    std::string out = "\n";
    for (int row = r.top; row <= r.bottom; ++row) {
        std::string line;
        for (int col = r.left; col <= r.right; ++col)
            put(line, row, col);
        // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
        // shrinks to an empty line.
        if (trim) line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

bool Inside(ScreenRect r) {
    return r.left >= 1 && r.top >= 1 && r.right <= ScreenCols && r.bottom <= ScreenRows &&
           r.left <= r.right && r.top <= r.bottom;
}

} // namespace

std::string WindowText(const VideoState &v, ScreenRect r) {
    if (!Inside(r)) return "(the rectangle is not on the screen)";
    return EachRow(r, true, [&](std::string &line, int row, int col) {
        line += Cp866ToUtf8(std::string(1, static_cast<char>(v.cells[row - 1][col - 1].ch)));
    });
}

std::string WindowAttrs(const VideoState &v, ScreenRect r,
                        const std::map<std::uint8_t, char> &legend) {
    if (!Inside(r)) return "(the rectangle is not on the screen)";
    // Untrimmed, so each row keeps one character per column, blanks from the legend included.
    return EachRow(r, false, [&](std::string &line, int row, int col) {
        const auto it = legend.find(v.cells[row - 1][col - 1].attr);
        line += it == legend.end() ? '?' : it->second;
    });
}
