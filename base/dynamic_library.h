// The libraries a run may do without (the terminal's, the detector of code
// pages, the window system's, the font and queue libraries) are opened only
// when it needs them, all in one way: the library once, every symbol of its
// table at once, and when that fails the reason, kept for the message.
//
// The library is bound at once (RTLD_NOW): a library that lacks a symbol its
// own code needs, or a dependency, fails here, where it can be reported and
// done without, not by ending the process half-way through a print. Its
// symbols stay its own (RTLD_LOCAL), and it is never closed.
#pragma once
#include <cstddef>
#include <string>

struct DynamicSymbol {
    const char *name; // as the library exports it
    void *slot;       // the pointer that receives its address: a function pointer, or a
                      // pointer to the variable's type for a variable
};

struct DynamicLibrary {
    const char *file;  // the name the dynamic loader is given, e.g. "libcups.so.2"
    const char *shown; // how messages name it, e.g. "CUPS"
    int state;         // 0 not tried yet, 1 loaded, -1 not to be had
    std::string reason;
};

// Opens the library and fills every slot of the table, the first time it is
// asked; afterwards gives the same answer. False when the library or one of
// the symbols is not to be had; lib.reason then says why.
bool DynamicLibraryLoad(DynamicLibrary &lib, const DynamicSymbol *symbols, std::size_t count);

template <std::size_t N>
bool DynamicLibraryLoad(DynamicLibrary &lib, const DynamicSymbol (&symbols)[N]) {
    return DynamicLibraryLoad(lib, symbols, N);
}

// The same for a library that matters only as another has brought it in
// (libX11 under SDL's X11 driver): it is never loaded here, and while no
// one has loaded it the answer is false and it is looked for again the next
// time.
bool DynamicLibraryFindLoaded(DynamicLibrary &lib, const DynamicSymbol *symbols, std::size_t count);

template <std::size_t N>
bool DynamicLibraryFindLoaded(DynamicLibrary &lib, const DynamicSymbol (&symbols)[N]) {
    return DynamicLibraryFindLoaded(lib, symbols, N);
}

// Whether this process has opened any library (its teardown at the end is
// then the library's to run too).
bool DynamicLibraryOpenedAny();

// Why a library could not be opened, in the program's words, from what the
// dynamic loader said: "нет библиотеки CUPS (libcups.so.2)" when it is not
// installed, else "библиотека CUPS (libcups.so.2) не загружается: " and the
// cause (a dependency that is missing, too little memory, too many open files,
// or the loader's own words).
std::string DynamicLibraryReason(const char *file, const char *shown, const std::string &error);

// A table of function pointers named as the library's functions, from an
// X-macro list of the names, and the symbol table that fills it:
//   #define PFBK_Z_FUNCTIONS(X) X(zlibVersion) X(crc32)
//   struct ZFunctions { PFBK_DYNAMIC_FUNCTIONS(PFBK_Z_FUNCTIONS) } Z;
//   #define PFBK_Z_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Z, name)
//   const DynamicSymbol ZSymbols[] = {PFBK_Z_FUNCTIONS(PFBK_Z_SYMBOL)};
#define PFBK_DYNAMIC_POINTER(name) decltype(&::name) name;
#define PFBK_DYNAMIC_FUNCTIONS(list) list(PFBK_DYNAMIC_POINTER)
#define PFBK_DYNAMIC_SYMBOL(table, name) DynamicSymbol{#name, &(table).name},
