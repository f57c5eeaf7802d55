// Reads a text file line by line through an 8192-byte buffer: a line ends at
// CR LF, at a lone LF or at a lone CR, and Ctrl-Z ends the text, also inside
// a line. A line is given in parts as the blocks hold it, so that one of any
// length is never held whole. A CP866 or UTF-8 text is given as its bytes
// are; one in another encoding is converted into UTF-8 as it is read, block
// by block. The encoding is told from the text's first 64 KB (all of it when shorter;
// past any 64 KB of plain ASCII, which every encoding but UTF-16 reads the
// same), however the reads deliver them, unless the user named one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "document/line_wrap.h"
#include "document/text_decoder.h"
#include "document/text_encoding.h"

constexpr std::size_t TextBufferSize = 8192;
constexpr std::size_t EncodingSampleSize = 65536;

struct TextReader {
    int fd;
    std::uint8_t raw[TextBufferSize]; // the block as the file has it
    long rawTaken;                    // file bytes turned into text blocks so far
    long blockRawBytes;               // of them, those of the current block
    // The text's first bytes, gathered before anything else is done with
    // them, the encoding told from them, and then handed on as read.
    std::uint8_t sample[EncodingSampleSize];
    std::size_t sampleHave, sampleGiven;
    bool sampleEnded;  // the text ended within the sample
    bool sampleFailed; // a read failed within it: what came before is still read
    TextEncoding requested;
    bool decided; // the encoding is known
    TextEncoding encoding;
    bool guessed; // the encoding was told from little evidence
    TextDecoder decoder;
    // The current block of text, in CP866 or UTF-8.
    std::uint8_t buf[DecodedRoom(TextBufferSize)];
    std::size_t pos, end;
    std::size_t zEnd;       // where the block's first Ctrl-Z lies, else end
    std::size_t crAt, lfAt; // the next CR and LF at or after pos, or zEnd; npos: not looked for
    bool atEof;             // the file has no more bytes
    bool failed;            // a read of the file failed
    bool afterCr;           // a line ended at a CR that closed the block
    int spool;              // where the bytes read are kept as well, or -1
    int spoolError;         // errno of a write to the spool that failed, which ended it
    int error;              // errno of the failed read
};

void TextReaderInit(TextReader &r, int fd, TextEncoding requested);
// Every byte read from now on is written to spool too (document/text_spool.h).
void TextReaderSpoolInto(TextReader &r, int spool);
// True at the end of the file or before a Ctrl-Z. A read that fails here
// gives false, and the next ReadLinePart reports it.
bool TextEnded(TextReader &r);
// A part of the current line, valid until the next call. A UTF-8 part may
// end inside a character, which the next part finishes.
struct LinePart {
    const std::uint8_t *text;
    std::size_t n;
    bool lineEnds; // the line ends after this part (its end is passed)
    TextForm form; // CP866 for a CP866 text, else UTF-8
};
// The next part of the current line; false when the file could not be read.
// At the end of the text the part is empty and ends the line.
bool ReadLinePart(TextReader &r, LinePart &part);
// The encoding the text is read in (CP866 until the first block is read).
TextEncoding TextReaderEncoding(const TextReader &r);
// Whether it was told from little evidence (a few letters, a near thing).
bool TextReaderGuessed(const TextReader &r);
// How far into the file the reading has come, in file bytes (an estimate
// inside a block of a converted text).
long TextBytesTaken(const TextReader &r);

// The system calls the text files go through, so that tests can make a read
// fail part-way or a close fail.
struct TextFileOps {
    ssize_t (*read)(int fd, void *buf, std::size_t n);
    int (*close)(int fd);
};
extern TextFileOps TextFileIo;
void UseDefaultTextFileIo();
