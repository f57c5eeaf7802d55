#include "ui/headless.h"

#include <chrono>
#include <deque>

#include "ui/backend.h"
#include "ui/console.h"
#include "ui/cp866.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace {
std::deque<std::uint16_t> keys;
int beeps = 0;
std::string consoleOut;

[[noreturn]] void ThrowExhausted() {
    throw HeadlessKeysExhausted();
}
void (*onEmpty)() = ThrowExhausted;

void Present() {}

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
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void CaptureConsole(const std::string &s) {
    consoleOut += s;
}
void End() {
    ConsoleSink = CaptureConsole;
}

const Backend Headless = {Present, PollKey, Delay, BeepCount, Now, End};
} // namespace

void UseHeadlessBackend() {
    ConsoleSink = nullptr;
    consoleOut.clear();
    beeps = 0;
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
