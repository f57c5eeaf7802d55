/*
 * Backs the toolkit's Backend with plain memory, so that a test can script the input and read back
 * the output. Key reads drain a queue the test fills, delays return at once, beeps are counted,
 * and cells handed to PresentCells are copied for the Shown functions. All of this state is shared
 * at file level. UseHeadlessBackend resets the output side but keeps queued keys and the
 * empty-queue hook, which HeadlessClearKeys and HeadlessOnEmpty(nullptr) reset.
 */
#include "ui/headless.h"

#include <deque>

#include "base/cp866.h"
#include "base/monotonic_clock.h"
#include "base/utf8.h"
#include "ui/backend.h"
#include "ui/cell_canvas.h"
#include "ui/console.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace {
std::deque<std::uint16_t> keys;
int beeps = 0;
std::string consoleOut;
int deviceCols = ScreenCols, deviceRows = ScreenRows;
// What the last presentCells showed; empty while Video is shown.
std::vector<CanvasCell> shownCells;
int shownCols = 0, shownRows = 0;

[[noreturn]] void ThrowExhausted() {
    throw HeadlessKeysExhausted();
}
// Never null, since HeadlessOnEmpty turns null into the default; PollKey calls it unchecked.
void (*onEmpty)() = ThrowExhausted;

void Present() {}

// A zero timeout only peeks, so an empty queue gives false without the hook. Any other timeout
// runs the hook once; keys it pushes are served by this same call.
bool PollKey(std::uint16_t &code, int timeoutMs) {
    if (keys.empty()) {
        if (timeoutMs == 0) return false;
        onEmpty();
        if (keys.empty()) return false;
    }
    code = keys.front();
    keys.pop_front();
    return true;
}

void Delay(int) {}
void BeepCount() {
    ++beeps;
}
std::uint64_t Now() {
    return static_cast<std::uint64_t>(MonotonicMs());
}
void CaptureConsole(const std::string &s) {
    consoleOut += s;
}
// Capture starts only here, so console text written earlier is not in consoleOut.
void End() {
    ConsoleSink = CaptureConsole;
}

void CellSize(int &cols, int &rows) {
    cols = deviceCols;
    rows = deviceRows;
}
void PresentCells(const CanvasCell *cells, int cols, int rows) {
    // A null picture gets zero size, which keeps the copy below an empty range and makes
    // HeadlessCellsShown false.
    if (cells == nullptr) cols = rows = 0;
    shownCols = cols;
    shownRows = rows;
    shownCells.assign(cells,
                      cells + static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
}
// Positions count from 1: with 80 columns, column 3 of row 2 is index 1 * 80 + 2 = 82. Outside the
// picture a blank cell is returned.
CanvasCell ShownCell(int col, int row) {
    if (col < 1 || col > shownCols || row < 1 || row > shownRows) return AsciiCell(' ', 0x07);
    return shownCells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(shownCols) +
                      static_cast<std::size_t>(col - 1)];
}

const Backend Headless = {Present, PollKey, Delay, BeepCount, Now, End, CellSize, PresentCells};
} // namespace

void UseHeadlessBackend() {
    ConsoleSink = nullptr;
    consoleOut.clear();
    beeps = 0;
    deviceCols = ScreenCols;
    deviceRows = ScreenRows;
    PresentCells(nullptr, 0, 0);
    UseBackend(&Headless);
}

void HeadlessPushKey(std::uint16_t code) {
    keys.push_back(code);
}
void HeadlessPushKeys(std::initializer_list<std::uint16_t> codes) {
    for (auto c : codes)
        keys.push_back(c);
}
void HeadlessType(const std::string &cp866) {
    for (char c : cp866)
        keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
}
std::size_t HeadlessPendingKeys() {
    return keys.size();
}
void HeadlessClearKeys() {
    keys.clear();
}
int HeadlessBeepCount() {
    return beeps;
}
void HeadlessOnEmpty(void (*hook)()) {
    onEmpty = hook ? hook : ThrowExhausted;
}
std::string HeadlessConsoleOutput() {
    return consoleOut;
}

std::string ScreenTextCp866(int row, int fromCol, int toCol) {
    std::string s;
    for (int c = fromCol; c <= toCol; ++c)
        s.push_back(static_cast<char>(CellAt(c, row).ch));
    return s;
}

std::string ScreenRowUtf8(int row, int fromCol, int toCol) {
    return Cp866ToUtf8(ScreenTextCp866(row, fromCol, toCol));
}

std::uint8_t AttrAt(int col, int row) {
    return CellAt(col, row).attr;
}
std::uint8_t CharAt(int col, int row) {
    return CellAt(col, row).ch;
}

void HeadlessSetCellSize(int cols, int rows) {
    deviceCols = cols;
    deviceRows = rows;
}
bool HeadlessCellsShown() {
    return shownCols > 0;
}
int HeadlessShownCols() {
    return shownCols;
}
int HeadlessShownRows() {
    return shownRows;
}
// Looks at the first code point only, so joined marks are ignored. Gives 0 for a cell without
// text, '?' for a control character or one CP866 lacks.
std::uint8_t ShownCharAt(int col, int row) {
    const CanvasCell c = ShownCell(col, row);
    const std::string text(c.Text());
    std::size_t pos = 0;
    char32_t cp = 0;
    if (text.empty() || !Utf8Next(text, pos, cp)) return 0;
    const int b = cp < 0x20 ? -1 : UnicodeToCp866(cp);
    return b < 0 ? '?' : static_cast<std::uint8_t>(b);
}
std::string ShownTextAt(int col, int row) {
    return std::string(ShownCell(col, row).Text());
}
CellPart ShownPartAt(int col, int row) {
    return ShownCell(col, row).part;
}
std::uint8_t ShownAttrAt(int col, int row) {
    return ShownCell(col, row).attr;
}
std::string ShownRowUtf8(int row, int fromCol, int toCol) {
    std::string s;
    for (int c = fromCol; c <= toCol; ++c)
        s += ShownCell(c, row).Text();
    return s;
}
