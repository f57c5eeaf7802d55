// The object layer of a PDF file written front to back: numbered objects,
// streams (deflated or not), the cross-reference table and the trailer. The
// bytes go to a file descriptor as they are made; a write that fails makes
// the file failed for good. The file may be completed more than once: each
// later completion appends an incremental update (the objects written since,
// an object written again replacing its earlier self), so the file is a
// whole PDF after every one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PdfFile {
    int fd;
    bool failed;
    int error;             // the system's reason for the write that failed, 0 until then
    std::uint64_t written; // bytes already handed to fd
    std::string buffer;    // bytes not yet handed over
    std::vector<std::uint64_t> offsets; // of each object, by number; 0 = not yet written
    std::string deflated;               // work space of the stream compressor
    std::uint64_t lastXref;             // where the last cross-reference section starts; 0 = none
    std::uint64_t completeSize;         // the file's length at the last completion
};

void PdfFileBegin(PdfFile &f, int fd);
// A number for an object to be written later (forward references are fine).
int PdfReserve(PdfFile &f);
// An object whose body (a dictionary, an array, ...) is given whole.
void PdfObject(PdfFile &f, int number, std::string_view body);
// A stream object: dictionary entries (without << >> and /Length) and data,
// deflated when compress is set.
void PdfStream(PdfFile &f, int number, std::string_view entries, std::string_view data,
               bool compress);
// A stream object whose data deflate has already packed.
void PdfDeflatedStream(PdfFile &f, int number, std::string_view entries, std::string_view packed);
// Deflates data into out as PdfStream does; false when zlib fails. Safe to
// run on several pages at once, each with its own out.
bool PdfDeflate(std::string_view data, std::string &out);
// Hands the bytes made so far to fd.
void PdfFileFlush(PdfFile &f);
// Writes a cross-reference section and a trailer (pointing back to the
// previous section, if any) and hands everything to fd: the file is complete
// now, and more objects may follow for another completion. False when any
// byte of the file could not be written.
bool PdfFileEnd(PdfFile &f, int catalog, int info);
// The length of the file as complete at the last PdfFileEnd; 0 before.
std::uint64_t PdfFileCompleteSize(const PdfFile &f);

// Numbers as PDF writes them: integers, and values with at most two
// decimals, trailing zeros dropped.
void PdfAppendInt(std::string &s, long v);
void PdfAppendReal(std::string &s, double v);
// A text string of the document's information: UTF-16BE with its byte-order
// mark, in hex (any UTF-8, a bad sequence as U+FFFD).
std::string PdfTextString(const std::string &utf8);
// Now as a PDF date in local time; SOURCE_DATE_EPOCH, where set, stands for
// now (a reproducible file).
std::string PdfDateNow();
// A reference to object n.
std::string PdfRef(int n);
