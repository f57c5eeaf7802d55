/*
 * Fills the Curses table from the library at the first need and passes the loader's reason on when
 * that fails.
 */
#include "ui/terminal/curses_library.h"

#include "ui/dynamic_library.h"

CursesLibrary Curses;

namespace {
DynamicLibrary ncursesw{"libncursesw.so.6", "ncursesw", 0, {}};
#define PFBK_CURSES_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Curses, name)
// Built from the header's lists, so a name added there gets both its field and its lookup.
const DynamicSymbol symbols[] = {PFBK_CURSES_FUNCTIONS(PFBK_CURSES_SYMBOL)
                                     PFBK_CURSES_VARIABLES(PFBK_CURSES_SYMBOL)};
#undef PFBK_CURSES_SYMBOL
} // namespace

bool LoadCursesLibrary(std::string &reason) {
    if (DynamicLibraryLoad(ncursesw, symbols)) return true;
    reason = ncursesw.reason;
    return false;
}
