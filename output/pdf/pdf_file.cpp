#include "output/pdf/pdf_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/rounding.h"
#include "base/time_now.h"
#include "base/utf8.h"
#include "base/write_all.h"
#include "base/zlib_library.h"

namespace {

constexpr std::size_t FlushSize = 256 * 1024;
// Page contents are plain text operators, their strings two bytes a
// character. Measured on the pages of a 900-page booklet (8.8 MB): level 1
// packs them to 2.63 MB in 91 ms of one CPU, level 2 to 2.41 MB in 78 ms
// (its matches are searched a little further, which pays for itself in the
// shorter output), 3 to 2.27 MB in 99 ms, 6 to 2.12 MB in 181 ms.
constexpr int DeflateLevel = 2;

} // namespace

void PdfFileFlush(PdfFile &f) {
    if (!f.failed && !WriteAll(f.fd, f.buffer.data(), f.buffer.size())) {
        f.failed = true;
        f.error = errno;
    }
    f.written += f.buffer.size();
    f.buffer.clear();
}

namespace {

void Put(PdfFile &f, std::string_view s) {
    f.buffer.append(s);
    if (f.buffer.size() >= FlushSize) PdfFileFlush(f);
}

void StartObject(PdfFile &f, int number) {
    if (number <= 0) return;
    // Numbers skipped by the growth get 0, the mark of an object not yet written.
    if (static_cast<std::size_t>(number) >= f.offsets.size()) f.offsets.resize(number + 1, 0);
    // The position in the file, including bytes still in the buffer: an object right after the
    // 15-byte header gets 15. Writing a number again replaces its offset, so the next table points
    // to the newer copy.
    f.offsets[number] = f.written + f.buffer.size();
    std::string head;
    PdfAppendInt(head, number);
    head += " 0 obj\n";
    Put(f, head);
}

} // namespace

namespace {

// A large stream (an ideographic face's glyphs) is deflated a part at a
// time on threads of its own, each part a raw deflate stream ended on a byte
// (a full flush), so that the parts read as one stream; its check sum is
// put together from theirs. The glyphs of 3,000 ideographs (680 KB) took
// 13 ms in one piece, 2 in eight, for 0.4 % more bytes.
constexpr std::size_t PartedSize = 64 * 1024;
constexpr std::size_t MostParts = 8;

struct DeflatePart {
    std::string_view in;
    std::string out;
    uLong adler;
    bool last, ok;
};

void DeflateOnePart(const ZlibLibrary *z, DeflatePart &part) {
    z_stream s{};
    part.ok = false;
    if (z->deflateInit2_(&s, DeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                         static_cast<int>(sizeof(z_stream))) != Z_OK)
        return;
    part.out.resize(z->compressBound(static_cast<uLong>(part.in.size())) + 64);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(part.in.data()));
    s.avail_in = static_cast<uInt>(part.in.size());
    s.next_out = reinterpret_cast<Bytef *>(part.out.data());
    s.avail_out = static_cast<uInt>(part.out.size());
    const int r = z->deflate(&s, part.last ? Z_FINISH : Z_FULL_FLUSH);
    part.ok = (part.last ? r == Z_STREAM_END : r == Z_OK) && s.avail_in == 0;
    part.out.resize(part.out.size() - s.avail_out);
    z->deflateEnd(&s);
    part.adler = z->adler32(1, reinterpret_cast<const Bytef *>(part.in.data()),
                            static_cast<uInt>(part.in.size()));
}

bool DeflateInParts(const ZlibLibrary *z, std::string_view data, std::string &out) {
    const std::size_t parts =
        std::min<std::size_t>(MostParts, (data.size() + PartedSize - 1) / PartedSize);
    const std::size_t each = (data.size() + parts - 1) / parts;
    std::vector<DeflatePart> part(parts);
    for (std::size_t i = 0; i < parts; ++i) {
        part[i].in = data.substr(i * each, each);
        part[i].last = i + 1 == parts;
    }
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < parts; ++i)
            threads.emplace_back(DeflateOnePart, z, std::ref(part[i]));
    } catch (const std::system_error &) {
        // No thread to be had: the parts left are deflated here.
    }
    DeflateOnePart(z, part[0]);
    for (std::size_t i = threads.size() + 1; i < parts; ++i)
        DeflateOnePart(z, part[i]);
    for (std::thread &t : threads)
        t.join();
    out.assign("\x78\x01", 2); // deflate, a window of 32 KB, the fastest level
    uLong adler = 1;
    for (const DeflatePart &p : part) {
        if (!p.ok) return false;
        out += p.out;
        adler = z->adler32_combine(adler, p.adler, static_cast<z_off_t>(p.in.size()));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((adler >> shift) & 0xFF);
    return true;
}

} // namespace

bool PdfDeflate(std::string_view data, std::string &out) {
    const ZlibLibrary *z = Zlib();
    if (!z) return false;
    if (data.size() >= 2 * PartedSize) return DeflateInParts(z, data, out);
    uLongf size = z->compressBound(static_cast<uLong>(data.size()));
    out.resize(size);
    if (z->compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                     reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()),
                     DeflateLevel) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

void PdfAppendInt(std::string &s, long v) {
    char b[24];
    const int n = std::snprintf(b, sizeof b, "%ld", v);
    s.append(b, static_cast<std::size_t>(n));
}

void PdfAppendReal(std::string &s, double v) {
    long hundredths = RoundToLong(v * 100);
    if (hundredths < 0) {
        s += '-';
        hundredths = -hundredths;
    }
    char b[32];
    char *end = b + sizeof b;
    char *p = end;
    const long whole = hundredths / 100;
    const int frac = static_cast<int>(hundredths % 100);
    if (frac) {
        if (frac % 10) {
            *--p = static_cast<char>('0' + frac % 10);
            *--p = static_cast<char>('0' + frac / 10);
        } else {
            *--p = static_cast<char>('0' + frac / 10);
        }
        *--p = '.';
    }
    long w = whole;
    do {
        *--p = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w);
    s.append(p, static_cast<std::size_t>(end - p));
}

std::string PdfRef(int n) {
    return std::to_string(n) + " 0 R";
}

void PdfFileBegin(PdfFile &f, int fd) {
    f.fd = fd;
    f.failed = false;
    f.error = 0;
    f.written = 0;
    f.buffer.clear();
    // Slot 0 belongs to the head of the free list, so the first reserved number is 1.
    f.offsets.assign(1, 0);
    f.lastXref = f.completeSize = 0;
    // Viewer preferences with /Duplex ask for version 1.7. The comment of
    // high bytes marks the file as binary for transfer tools.
    Put(f, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

int PdfReserve(PdfFile &f) {
    f.offsets.push_back(0);
    return static_cast<int>(f.offsets.size() - 1);
}

void PdfObject(PdfFile &f, int number, std::string_view body) {
    StartObject(f, number);
    Put(f, body);
    Put(f, "\nendobj\n");
}

namespace {

void WriteStream(PdfFile &f, int number, std::string_view entries, std::string_view data,
                 bool deflated) {
    StartObject(f, number);
    std::string dict = "<< ";
    dict += entries;
    if (deflated) dict += " /Filter /FlateDecode";
    dict += " /Length ";
    // Length counts the data alone, without the line end put before endstream.
    PdfAppendInt(dict, static_cast<long>(data.size()));
    dict += " >>\nstream\n";
    Put(f, dict);
    Put(f, data);
    Put(f, "\nendstream\nendobj\n");
}

} // namespace

void PdfStream(PdfFile &f, int number, std::string_view entries, std::string_view data,
               bool compress) {
    // When deflating fails the data goes out as it is, without a Filter entry, and the stream
    // stays valid. The data must not point into f.deflated, which is overwritten here.
    const bool deflated = compress && PdfDeflate(data, f.deflated);
    WriteStream(f, number, entries, deflated ? std::string_view(f.deflated) : data, deflated);
}

void PdfDeflatedStream(PdfFile &f, int number, std::string_view entries, std::string_view packed) {
    WriteStream(f, number, entries, packed, true);
}

bool PdfFileEnd(PdfFile &f, int catalog, int info) {
    // Taken before the table is appended, because startxref must name the table's first byte.
    const std::uint64_t xref = f.written + f.buffer.size();
    std::string t = "xref\n0 ";
    PdfAppendInt(t, static_cast<long>(f.offsets.size()));
    t += "\n0000000000 65535 f \n";
    // Each completion lists every object again, not just the changed ones; older offsets stay good
    // because the file only grows.
    for (std::size_t i = 1; i < f.offsets.size(); ++i) {
        char line[24];
        // An entry must be exactly 20 bytes, hence the space before the line end: offset 15 gives
        // 0000000015 00000 n.
        std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(f.offsets[i]));
        t += line;
        // With failed set here, the flush below writes nothing more, and error stays as it was
        // because no write went wrong.
        if (f.offsets[i] == 0)
            f.failed = true; // a reserved object never written: the file would not hold together
    }
    t += "trailer\n<< /Size ";
    PdfAppendInt(t, static_cast<long>(f.offsets.size()));
    t += " /Root ";
    PdfAppendInt(t, catalog);
    t += " 0 R";
    if (info > 0) {
        t += " /Info ";
        PdfAppendInt(t, info);
        t += " 0 R";
    }
    if (f.lastXref > 0) {
        t += " /Prev ";
        PdfAppendInt(t, static_cast<long>(f.lastXref));
    }
    t += " >>\nstartxref\n";
    PdfAppendInt(t, static_cast<long>(xref));
    t += "\n%%EOF\n";
    Put(f, t);
    PdfFileFlush(f);
    f.lastXref = xref;
    // Moves only on success, so after a failure it still holds the length of the last whole file.
    if (!f.failed) f.completeSize = f.written;
    return !f.failed;
}

std::uint64_t PdfFileCompleteSize(const PdfFile &f) {
    return f.completeSize;
}

std::string PdfTextString(const std::string &utf8) {
    std::string s = "<FEFF";
    char b[8];
    auto unit = [&](unsigned u) {
        std::snprintf(b, sizeof b, "%04X", u);
        s += b;
    };
    std::size_t at = 0;
    char32_t cp = 0;
    while (at < utf8.size()) {
        if (!Utf8Next(utf8, at, cp)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(static_cast<unsigned>(cp));
        }
    }
    return s + ">";
}

std::string PdfDateNow() {
    const std::tm t = PrintTimeNow();
    const long off = t.tm_gmtoff;
    char b[64];
    std::snprintf(b, sizeof b, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, off < 0 ? '-' : '+',
                  (off < 0 ? -off : off) / 3600, (off < 0 ? -off : off) / 60 % 60);
    return b;
}
