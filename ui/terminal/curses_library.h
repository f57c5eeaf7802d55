// ncursesw (and tinfo, which it brings), opened only when the run shows the
// screen: a print from a script never loads the terminal's libraries. Every
// call of the back-end into them goes through this table, and the library's
// variables are read through their addresses, since it moves them as it
// works (*Curses.stdscr, *Curses.COLS).
#pragma once
#include <string>

// Functions, not the macros that stand for some of them, so that every name
// is a symbol to look up.
#define NCURSES_NOMACROS
#include <curses.h>

#define PFBK_CURSES_FUNCTIONS(X)                                                                   \
    X(assume_default_colors)                                                                       \
    X(can_change_color)                                                                            \
    X(clearok)                                                                                     \
    X(curs_set)                                                                                    \
    X(delscreen)                                                                                   \
    X(endwin)                                                                                      \
    X(has_colors)                                                                                  \
    X(idlok)                                                                                       \
    X(init_color)                                                                                  \
    X(init_extended_pair)                                                                          \
    X(init_pair)                                                                                   \
    X(intrflush)                                                                                   \
    X(keypad)                                                                                      \
    X(leaveok)                                                                                     \
    X(mvwadd_wch)                                                                                  \
    X(mvwaddnwstr)                                                                                 \
    X(newterm)                                                                                     \
    X(noecho)                                                                                      \
    X(nonl)                                                                                        \
    X(raw)                                                                                         \
    X(resizeterm)                                                                                  \
    X(scrollok)                                                                                    \
    X(set_term)                                                                                    \
    X(setcchar)                                                                                    \
    X(start_color)                                                                                 \
    X(tigetstr)                                                                                    \
    X(tiparm)                                                                                      \
    X(wattr_set)                                                                                   \
    X(werase)                                                                                      \
    X(wmove)                                                                                       \
    X(wrefresh)

// The variables, each as a pointer to it.
#define PFBK_CURSES_VARIABLES(X)                                                                   \
    X(COLORS)                                                                                      \
    X(COLOR_PAIRS)                                                                                 \
    X(COLS)                                                                                        \
    X(LINES)                                                                                       \
    X(curscr)                                                                                      \
    X(stdscr)

#define PFBK_CURSES_POINTER(name) decltype(&::name) name;
struct CursesLibrary {
    PFBK_CURSES_FUNCTIONS(PFBK_CURSES_POINTER)
    PFBK_CURSES_VARIABLES(PFBK_CURSES_POINTER)
};
#undef PFBK_CURSES_POINTER

extern CursesLibrary Curses;

// Opens the library once; false, with the reason in the program's words,
// when it or one of its symbols is not to be had.
bool LoadCursesLibrary(std::string &reason);
