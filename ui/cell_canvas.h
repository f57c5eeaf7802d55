// A screen of cells as large as the whole device, for a view that uses every
// cell of it (the text Page View) rather than the 80 x 25 video memory.
// While it is open the back-end shows it instead of Video, which stays as it
// was and comes back when the canvas closes.
//
// A cell holds a character of any script as UTF-8, with the marks that join
// it; a wide character (an ideograph, an emoji) takes two cells, the second
// of them its right half, which shows nothing of its own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class CellPart : std::uint8_t {
    Narrow,    // a character one cell wide
    WideLeft,  // the first cell of a wide character, which holds it
    WideRight, // the second cell of a wide character: empty
};

struct CanvasCell {
    static constexpr std::size_t Capacity = 13;
    char text[Capacity]; // UTF-8, the first len bytes
    std::uint8_t len;
    std::uint8_t attr;
    CellPart part;
    bool operator==(const CanvasCell &o) const {
        return len == o.len && attr == o.attr && part == o.part &&
               std::string_view(text, len) == std::string_view(o.text, o.len);
    }
    std::string_view Text() const { return {text, len}; }
};

// A one-cell character (a code below U+0080) in attr.
CanvasCell AsciiCell(char ch, std::uint8_t attr);

struct CellCanvas {
    int cols = 0, rows = 0;
    std::vector<CanvasCell> cells; // [row - 1][col - 1]
};

extern CellCanvas Canvas;

// The device's size in cells now (80 x 25 without a back-end).
void DeviceCellSize(int &cols, int &rows);
// Opens the canvas, or sizes it again, at the device's size now; every cell
// is then a blank in attr.
void OpenCanvas(std::uint8_t attr);
void CloseCanvas();
bool CanvasIsOpen();
// 1-based; out-of-range positions yield a blank.
const CanvasCell &CanvasAt(int col, int row);
// Gives a cell another attribute, its character kept (both halves of a wide one).
void CanvasSetAttr(int col, int row, std::uint8_t attr);
// Writes CP866 text from (col, row) to the right, cut at the canvas's edge.
void CanvasWrite(int col, int row, const std::string &cp866, std::uint8_t attr);
// Writes UTF-8 text from (col, row) to the right, a character in the cells
// it takes: a wide one in two, a mark that joins the character before in
// that character's cell. The first `underlined` cells take underlinedAttr.
// A wide character that the edge would cut in half is a blank; a control
// code (which the terminal would obey) and a piece that is not UTF-8 show
// as '?'. Gives the column after the text.
int CanvasWriteUtf8(int col, int row, std::string_view utf8, std::uint8_t attr,
                    std::size_t underlined = 0, std::uint8_t underlinedAttr = 0);
// Shows the canvas on the device now.
void PresentCanvas();
