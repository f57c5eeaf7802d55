/*
 * Binds libz at run time into one function table shared by all callers.
 */
#include "base/zlib_library.h"

namespace {
ZlibLibrary library;
DynamicLibrary zlib{"libz.so.1", "zlib", 0, {}};
#define PFBK_ZLIB_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(library, name)
// The same list declares the struct's fields, so the two stay in step.
const DynamicSymbol symbols[] = {PFBK_ZLIB_FUNCTIONS(PFBK_ZLIB_SYMBOL)};
#undef PFBK_ZLIB_SYMBOL
} // namespace

const ZlibLibrary *Zlib() {
    return DynamicLibraryLoad(zlib, symbols) ? &library : nullptr;
}
