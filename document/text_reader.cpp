#include "document/text_reader.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "ui/halt.h"
#include "ui/keyboard.h"

TextFileOps TextFileIo = {::read, ::close};

void UseDefaultTextFileIo() {
    TextFileIo = {::read, ::close};
}

namespace {

constexpr unsigned char CR = 0x0D, LF = 0x0A, CtrlZ = 0x1A;

// A pipe can keep the reader waiting for as long as its writer likes; while
// it waits, a Ctrl-Break typed or a signal to end must still get through.
void WaitForInput(int fd) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 100);
    KeyReady(); // the keyboard notices a Ctrl-Break
    CheckPendingStop();
}

// Makes sure a byte is waiting unless the file ended or failed.
bool Fill(TextReader &r) {
    if (r.pos < r.end) return true;
    if (r.atEof || r.failed) return false;
    ssize_t n;
    for (;;) {
        n = TextFileIo.read(r.fd, r.buf, TextBufferSize);
        if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
        if (errno != EINTR) WaitForInput(r.fd);
    }
    r.pos = 0;
    r.end = 0;
    if (n < 0) {
        r.failed = true;
        return false;
    }
    if (n == 0) {
        r.atEof = true;
        return false;
    }
    r.end = static_cast<std::size_t>(n);
    const void *z = std::memchr(r.buf, CtrlZ, r.end);
    r.zEnd = z ? static_cast<std::size_t>(static_cast<const unsigned char *>(z) - r.buf) : r.end;
    return true;
}

} // namespace

void TextReaderInit(TextReader &r, int fd) {
    r.fd = fd;
    r.pos = r.end = r.zEnd = 0;
    r.atEof = false;
    r.failed = false;
}

bool TextEnded(TextReader &r) {
    if (!Fill(r)) return !r.failed;
    return r.buf[r.pos] == CtrlZ;
}

bool ReadTextLine(TextReader &r, std::string &line) {
    line.clear();
    for (;;) {
        if (!Fill(r)) return !r.failed;
        // Scan the buffered bytes for the end of the line in one go.
        std::size_t start = r.pos;
        const unsigned char *from = r.buf + start, *to = r.buf + r.zEnd;
        if (const void *cr = std::memchr(from, CR, static_cast<std::size_t>(to - from)))
            to = static_cast<const unsigned char *>(cr);
        std::size_t stop = static_cast<std::size_t>(to - r.buf);
        if (line.size() < MaxTextLineChars) {
            std::size_t room = MaxTextLineChars - line.size();
            std::size_t take = stop - start < room ? stop - start : room;
            line.append(reinterpret_cast<const char *>(r.buf + start), take);
        }
        r.pos = stop;
        if (stop == r.end) continue;           // the line goes on in the next block
        if (r.buf[stop] == CtrlZ) return true; // left in place: the text has ended
        ++r.pos;                               // past the CR
        if (!Fill(r)) return !r.failed;
        if (r.buf[r.pos] == LF) ++r.pos;
        return true;
    }
}
