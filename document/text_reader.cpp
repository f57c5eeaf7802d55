#include "document/text_reader.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "document/text_spool.h"
#include "ui/halt.h"
#include "ui/keyboard.h"

TextFileOps TextFileIo = {::read, ::close};

void UseDefaultTextFileIo() {
    TextFileIo = {::read, ::close};
}

namespace {

constexpr unsigned char CR = 0x0D, LF = 0x0A, CtrlZ = 0x1A;
constexpr std::size_t NotLooked = static_cast<std::size_t>(-1);

// A pipe can keep the reader waiting for as long as its writer likes; while
// it waits, a Ctrl-Break typed or a signal to end must still get through.
void WaitForInput(int fd) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 100);
    KeyReady(); // the keyboard notices a Ctrl-Break
    CheckPendingStop();
}

// One read of the file: the bytes got, 0 at its end, -1 when it failed.
ssize_t ReadSome(TextReader &r, void *to, std::size_t n) {
    for (;;) {
        const ssize_t got = TextFileIo.read(r.fd, to, n);
        if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            if (got < 0) r.error = errno;
            return got;
        }
        if (errno != EINTR) WaitForInput(r.fd);
    }
}

// Decides the encoding on the first block, or, when the text is not named
// one and all so far was ASCII, on the first block with a byte above 0x7F.
// Gives where the text starts in the block (past a byte-order mark).
std::size_t Decide(TextReader &r, std::size_t n, bool complete) {
    const bool first = !r.passedAny;
    if (r.requested == TextEncoding::Auto) {
        bool high = false;
        for (std::size_t i = 0; i < n && !high; ++i)
            high = r.raw[i] >= 0x80;
        if (!high) return 0;
    }
    const TextStart start = DetectTextStart(r.requested, r.raw, n, complete, first);
    r.decided = true;
    r.encoding = start.encoding;
    if (r.encoding != TextEncoding::Cp866) TextDecoderInit(r.decoder, r.encoding);
    // A mark counts only at the start of the file.
    return first ? start.bomBytes : 0;
}

// How many bytes at the end of p[0..n) begin a UTF-8 character that the
// block cuts off.
std::size_t Utf8CutTail(const std::uint8_t *p, std::size_t n) {
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const std::uint8_t b = p[n - back];
        if ((b & 0xC0) == 0x80) continue; // a continuation byte: look further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Turns the n bytes at raw into the text block. While the encoding is still
// to be told, a character the block cuts off (and, at the very start, a block
// too short to show a byte-order mark) is held back for the next block, so
// that the decision never sees half of the one character that would tell it.
void Take(TextReader &r, std::size_t n, bool complete) {
    std::size_t use = n;
    if (!r.decided && r.requested == TextEncoding::Auto && !complete)
        use = n - (!r.passedAny && n < 4 ? n : Utf8CutTail(r.raw, n));
    const std::size_t from = r.decided ? 0 : Decide(r, use, complete);
    // Once told, the decoder takes every byte: it carries a cut character over.
    if (r.decided) use = n;
    if (r.encoding == TextEncoding::Cp866) {
        std::memcpy(r.buf, r.raw, use);
        r.end = use;
    } else {
        r.end = DecodeText(r.decoder, r.raw + from, use - from, r.buf);
    }
    r.held = n - use;
    std::memmove(r.raw, r.raw + use, r.held);
    if (use > 0) r.passedAny = true;
}

// Makes sure a byte is waiting unless the file ended or failed.
bool Fill(TextReader &r) {
    if (r.pos < r.end) return true;
    if (r.atEof || r.failed) return false;
    r.pos = r.end = 0;
    r.crAt = r.lfAt = NotLooked;
    while (r.end == 0) {
        const ssize_t got = ReadSome(r, r.raw + r.held, TextBufferSize - r.held);
        if (got < 0) {
            r.failed = true;
            return false;
        }
        if (got == 0) {
            r.atEof = true;
            r.blockRawBytes = 0;
            if (r.held > 0) Take(r, r.held, true); // the text ends in what was held back
            if (r.encoding != TextEncoding::Cp866)
                r.end += DecodeTextEnd(r.decoder, r.buf + r.end); // a character cut off at the end
            if (r.end == 0) return false;
            break;
        }
        if (r.spool >= 0 &&
            !SpoolTextBytes(r.spool, r.raw + r.held, static_cast<std::size_t>(got))) {
            r.spoolError = errno;
            r.spool = -1;
        }
        Take(r, r.held + static_cast<std::size_t>(got), false);
        r.rawTaken += got;
        r.blockRawBytes = got;
        // A block that gives no text (all of it prints as nothing, or is held
        // back) is read past here: a break must still get through.
        if (r.end == 0) {
            KeyReady();
            CheckPendingStop();
        }
    }
    const void *z = std::memchr(r.buf, CtrlZ, r.end);
    r.zEnd = z ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(z) - r.buf) : r.end;
    return true;
}

// Where the line that starts at pos ends in this block: its CR, its LF, the
// Ctrl-Z, or the end of the text in the block. Each search is kept until the
// reading passes it, so a block is looked through once for each.
std::size_t LineStop(TextReader &r) {
    if (r.crAt == NotLooked || r.crAt < r.pos) {
        const void *cr = std::memchr(r.buf + r.pos, CR, r.zEnd - r.pos);
        r.crAt =
            cr ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(cr) - r.buf) : r.zEnd;
    }
    if (r.lfAt == NotLooked || r.lfAt < r.pos) {
        const void *lf = std::memchr(r.buf + r.pos, LF, r.zEnd - r.pos);
        r.lfAt =
            lf ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(lf) - r.buf) : r.zEnd;
    }
    return r.crAt < r.lfAt ? r.crAt : r.lfAt;
}

} // namespace

void TextReaderInit(TextReader &r, int fd, TextEncoding requested) {
    r.fd = fd;
    r.rawTaken = r.blockRawBytes = 0;
    r.held = 0;
    r.passedAny = false;
    r.pos = r.end = r.zEnd = 0;
    r.crAt = r.lfAt = NotLooked;
    r.atEof = false;
    r.failed = false;
    r.afterCr = false;
    r.spool = -1;
    r.spoolError = 0;
    r.error = 0;
    r.requested = requested;
    r.decided = false;
    r.encoding = TextEncoding::Cp866;
}

void TextReaderSpoolInto(TextReader &r, int spool) {
    r.spool = spool;
}

TextEncoding TextReaderEncoding(const TextReader &r) {
    return r.encoding;
}

unsigned long TextReaderUnplaced(const TextReader &r) {
    return r.encoding == TextEncoding::Cp866 ? 0 : UnplacedChars(r.decoder);
}

long TextBytesTaken(const TextReader &r) {
    if (r.end == 0) return r.rawTaken;
    return r.rawTaken - r.blockRawBytes +
           static_cast<long>(static_cast<double>(r.blockRawBytes) * static_cast<double>(r.pos) /
                             static_cast<double>(r.end));
}

namespace {

// A CR that ended a line at the end of a block: an LF at the start of the
// next block belongs to it.
void SkipLfAfterCr(TextReader &r) {
    if (!r.afterCr) return;
    r.afterCr = false;
    if (Fill(r) && r.buf[r.pos] == LF) ++r.pos;
}

} // namespace

bool TextEnded(TextReader &r) {
    SkipLfAfterCr(r);
    if (!Fill(r)) return !r.failed;
    return r.buf[r.pos] == CtrlZ;
}

bool ReadLinePart(TextReader &r, LinePart &part) {
    part.n = 0;
    part.lineEnds = true;
    SkipLfAfterCr(r);
    if (!Fill(r)) return !r.failed;
    const std::size_t start = r.pos, stop = LineStop(r);
    part.text = r.buf + start;
    part.n = stop - start;
    r.pos = stop;
    part.lineEnds = stop < r.end;
    if (!part.lineEnds || r.buf[stop] == CtrlZ) return true; // a Ctrl-Z is left in place
    ++r.pos;                                                 // past the CR or LF
    if (r.buf[stop] == LF) return true;
    if (r.pos < r.end) {
        if (r.buf[r.pos] == LF) ++r.pos; // CR LF is one end
    } else {
        r.afterCr = true; // the LF may start the next block
    }
    return true;
}
