// Reads a DOS text file line by line through an 8192-byte buffer: a line
// ends at CR (an LF right after it is skipped), only its first 255
// characters are kept, and Ctrl-Z ends the text, also inside a line.
#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

constexpr std::size_t TextBufferSize = 8192;
constexpr std::size_t MaxTextLineChars = 255;

struct TextReader {
    int fd;
    unsigned char buf[TextBufferSize];
    std::size_t pos, end;
    std::size_t zEnd; // where the block's first Ctrl-Z lies, else end
    bool atEof;       // the file has no more bytes
    bool failed;      // a read of the file failed
};

void TextReaderInit(TextReader &r, int fd);
// True at the end of the file or before a Ctrl-Z. A read that fails here
// gives false, and the next ReadTextLine reports it.
bool TextEnded(TextReader &r);
// The next line without its end; false when the file could not be read.
bool ReadTextLine(TextReader &r, std::string &line);

// The system calls the text files go through, so that tests can make a read
// fail part-way or a close fail.
struct TextFileOps {
    ssize_t (*read)(int fd, void *buf, std::size_t n);
    int (*close)(int fd);
};
extern TextFileOps TextFileIo;
void UseDefaultTextFileIo();
