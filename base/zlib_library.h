// zlib, opened when a picture for the terminal or a PDF is first packed: a
// print into a file never loads it. Without it, what would be packed goes
// as it is.
#pragma once
#include <zlib.h>

#include "base/dynamic_library.h"

#define PFBK_ZLIB_FUNCTIONS(X)                                                                     \
    X(adler32)                                                                                     \
    X(adler32_combine)                                                                             \
    X(compressBound)                                                                               \
    X(compress2)                                                                                   \
    X(crc32)                                                                                       \
    X(deflate)                                                                                     \
    X(deflateEnd)                                                                                  \
    X(deflateInit2_)

struct ZlibLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_ZLIB_FUNCTIONS)
};

// The functions, opened the first time; null when zlib is not to be had.
const ZlibLibrary *Zlib();
