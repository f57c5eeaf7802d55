// Reads a text file line by line through an 8192-byte buffer: a line ends at
// CR LF, at a lone LF or at a lone CR, only its first 255 characters are
// kept, and Ctrl-Z ends the text, also inside a line. A text in another
// encoding than CP866 is converted as it is read, block by block; the
// encoding is told from the text's first 64 KB (all of it when shorter;
// past any 64 KB of plain ASCII, which every encoding but UTF-16 reads the
// same), however the reads deliver them, unless the user named one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "document/text_decoder.h"
#include "document/text_encoding.h"

constexpr std::size_t TextBufferSize = 8192;
constexpr std::size_t MaxTextLineChars = 255;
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
    TextDecoder decoder;
    // The current block of text, in CP866.
    std::uint8_t buf[DecodedRoom(TextBufferSize)];
    std::size_t pos, end;
    std::size_t zEnd;       // where the block's first Ctrl-Z lies, else end
    std::size_t crAt, lfAt; // the next CR and LF at or after pos, or zEnd; npos: not looked for
    bool atEof;             // the file has no more bytes
    bool failed;            // a read of the file failed
    int error;              // errno of the failed read
};

void TextReaderInit(TextReader &r, int fd, TextEncoding requested);
// True at the end of the file or before a Ctrl-Z. A read that fails here
// gives false, and the next ReadTextLine reports it.
bool TextEnded(TextReader &r);
// The next line without its end; false when the file could not be read.
bool ReadTextLine(TextReader &r, std::string &line);
// The encoding the text is read in (CP866 until the first block is read).
TextEncoding TextReaderEncoding(const TextReader &r);
// Characters that had no place in CP866 and became '?'.
unsigned long TextReaderUnplaced(const TextReader &r);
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
