#include "document/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "base/halt.h"
#include "base/write_all.h"
#include "document/text_spool.h"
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
// What it got goes to the spool as well, byte-order mark and all.
ssize_t ReadSome(TextReader &r, std::uint8_t *to, std::size_t n) {
    for (;;) {
        const ssize_t got = TextFileIo.read(r.fd, to, n);
        if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            if (got < 0) r.error = errno;
            if (got > 0 && r.spool >= 0 && !WriteAll(r.spool, to, static_cast<std::size_t>(got))) {
                r.spoolError = errno;
                r.spool = -1;
            }
            return got;
        }
        if (errno != EINTR) WaitForInput(r.fd);
    }
}

// Whether the blocks go through the decoder: CP866 and UTF-8 are read as
// they are.
bool Decoded(const TextReader &r) {
    return r.encoding != TextEncoding::Cp866 && r.encoding != TextEncoding::Utf8;
}

bool AllAscii(const std::uint8_t *p, std::size_t n) {
    return std::none_of(p, p + n, [](std::uint8_t b) { return b >= 0x80; });
}

// Gathers the sample and tells the encoding from it: the whole sample when
// the text is not named one, else enough to see a byte-order mark. A read
// that fails ends the sample; the text before it is read all the same. A
// sample of ASCII alone (which every encoding but UTF-16 reads the same) is
// handed on as it is, and the next one decides.
void Decide(TextReader &r) {
    const bool atStart = r.rawTaken == 0;
    r.sampleHave = r.sampleGiven = 0;
    const std::size_t want = r.requested == TextEncoding::Auto ? EncodingSampleSize : 4;
    while (r.sampleHave < want) {
        const ssize_t got = ReadSome(r, r.sample + r.sampleHave, EncodingSampleSize - r.sampleHave);
        if (got < 0) {
            r.sampleFailed = true;
            break;
        }
        if (got == 0) {
            r.sampleEnded = true;
            break;
        }
        r.sampleHave += static_cast<std::size_t>(got);
    }
    const TextStart start =
        DetectTextStart(r.requested, r.sample, r.sampleHave, r.sampleEnded, atStart);
    r.encoding = start.encoding;
    r.guessed = start.guessed;
    if (r.requested == TextEncoding::Auto && r.encoding == TextEncoding::Cp866 && !r.sampleEnded &&
        !r.sampleFailed && AllAscii(r.sample, r.sampleHave))
        return;
    r.decided = true;
    if (Decoded(r)) TextDecoderInit(r.decoder, r.encoding);
    r.sampleGiven = start.bomBytes;
    r.rawTaken += static_cast<long>(start.bomBytes);
}

// The next bytes of the text: the sample's first, then the file's. 0 at the
// end, -1 when a read failed.
ssize_t ReadRaw(TextReader &r, std::uint8_t *to, std::size_t n) {
    if (!r.decided && r.sampleGiven == r.sampleHave) Decide(r);
    if (r.sampleGiven < r.sampleHave) {
        const std::size_t left = r.sampleHave - r.sampleGiven;
        const std::size_t k = left < n ? left : n;
        std::memcpy(to, r.sample + r.sampleGiven, k);
        r.sampleGiven += k;
        return static_cast<ssize_t>(k);
    }
    if (r.sampleFailed) return -1; // r.error holds its reason
    return r.sampleEnded ? 0 : ReadSome(r, to, n);
}

// Turns the n bytes at raw into the text block; the decoder carries a
// character cut by the block's end over into the next (the line wrap does
// for UTF-8).
void Take(TextReader &r, std::size_t n) {
    if (!Decoded(r)) {
        std::memcpy(r.buf, r.raw, n);
        r.end = n;
    } else {
        r.end = DecodeText(r.decoder, r.raw, n, r.buf);
    }
}

// Makes sure a byte is waiting unless the file ended or failed.
bool Fill(TextReader &r) {
    if (r.pos < r.end) return true;
    if (r.atEof || r.failed) return false;
    r.pos = r.end = 0;
    r.crAt = r.lfAt = NotLooked;
    while (r.end == 0) {
        const ssize_t got = ReadRaw(r, r.raw, TextBufferSize);
        if (got < 0) {
            r.failed = true;
            return false;
        }
        if (got == 0) {
            r.atEof = true;
            r.blockRawBytes = 0;
            if (Decoded(r))
                r.end = DecodeTextEnd(r.decoder, r.buf); // a character cut off at the end
            if (r.end == 0) return false;
            break;
        }
        Take(r, static_cast<std::size_t>(got));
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
    r.sampleHave = r.sampleGiven = 0;
    r.sampleEnded = r.sampleFailed = false;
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
    r.guessed = false;
}

void TextReaderSpoolInto(TextReader &r, int spool) {
    r.spool = spool;
}

TextEncoding TextReaderEncoding(const TextReader &r) {
    return r.encoding;
}

bool TextReaderGuessed(const TextReader &r) {
    return r.guessed;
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
    part.form = r.encoding == TextEncoding::Cp866 ? TextForm::Cp866 : TextForm::Utf8;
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
