/*
 * Opens tinfo at run time, reads one terminal description through it and turns capabilities into
 * plain strings, numbers, key sequences and the bytes that leave the screen. TerminfoLoad opens
 * the library and sets described; until it succeeds, the lookups return their absent value and
 * never call through the function pointers.
 */
#include "ui/terminal/terminfo_strings.h"

#include "base/dynamic_library.h"
#include "ui/keys.h"

#include <curses.h>
#include <term.h>

namespace {

// The terminal's description is read by tinfo, opened only when the run
// shows the screen: a print from a script never loads it.
#define PFBK_TINFO_FUNCTIONS(X) X(setupterm) X(tigetstr) X(tiparm) X(tigetnum) X(tigetflag)
struct TinfoFunctions {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_TINFO_FUNCTIONS)
} Tinfo;
#define PFBK_TINFO_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Tinfo, name)
// Built from the same list as the struct, so a function added there gets its pointer and its
// lookup together.
const DynamicSymbol TinfoSymbols[] = {PFBK_TINFO_FUNCTIONS(PFBK_TINFO_SYMBOL)};
#undef PFBK_TINFO_SYMBOL
DynamicLibrary TinfoLibrary{"libtinfo.so.6", "tinfo", 0, {}};
bool described = false; // a description was read

// Drops the "$<5>" delays, which are for tputs, not for raw writes.
std::string WithoutPadding(const char *s) {
    std::string out;
    for (const char *p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char *q = p + 2;
            while (*q && *q != '>')
                ++q;
            // p stops on the '>' and the loop steps past it: "ab$<5>c" gives "abc". Without a
            // closing '>' the '$' is kept as ordinary text.
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

struct KeyCap {
    const char *name;
    std::uint16_t code;
};

// The caps ending in 5 are ncurses' extended names for the Ctrl forms.
const KeyCap KeyCaps[] = {
    {"kcuu1", Key::Up},        {"kcud1", Key::Down},     {"kcub1", Key::Left},
    {"kcuf1", Key::Right},     {"khome", Key::Home},     {"kend", Key::End},
    {"kpp", Key::PgUp},        {"knp", Key::PgDn},       {"kich1", Key::Ins},
    {"kdch1", Key::Del},       {"kcbt", Key::ShiftTab},  {"kent", Key::Enter},
    {"kf1", Key::F1},          {"kf2", Key::F2},         {"kf3", Key::F3},
    {"kf4", Key::F4},          {"kf5", Key::F5},         {"kf6", Key::F6},
    {"kf7", Key::F7},          {"kf8", Key::F8},         {"kf9", Key::F9},
    {"kf10", Key::F10},        {"kf11", Key::F11},       {"kf12", Key::F12},
    {"kHOM5", Key::CtrlHome},  {"kEND5", Key::CtrlEnd},  {"kLFT5", Key::CtrlLeft},
    {"kRIT5", Key::CtrlRight}, {"kPRV5", Key::CtrlPgUp}, {"kNXT5", Key::CtrlPgDn},
    {"kUP5", Key::CtrlUp},     {"kDN5", Key::CtrlDown},  {"kIC5", Key::CtrlIns},
    {"kDC5", Key::CtrlDel},
};

} // namespace

bool TerminfoLibraryLoad(std::string &reason) {
    if (DynamicLibraryLoad(TinfoLibrary, TinfoSymbols)) return true;
    reason = TinfoLibrary.reason;
    return false;
}

bool TerminfoLoad(int fd) {
    std::string reason;
    if (!TerminfoLibraryLoad(reason)) return false;
    int err = 0;
    // Passing err matters: with a null pointer there, setupterm prints a message and exits the
    // program on failure. A failed read also clears described from an earlier success.
    described = Tinfo.setupterm(nullptr, fd, &err) == OK && err == 1;
    return described;
}

std::string TerminfoParam(const char *capName, int p1, int p2, int p3, int p4) {
    if (!described) return std::string();
    const char *s = Tinfo.tigetstr(capName);
    // tigetstr returns null for an absent capability and -1 cast to a pointer for a name that is
    // not a string capability; neither may be read as text.
    if (s == nullptr || s == reinterpret_cast<const char *>(-1)) return std::string();
    const char *filled = Tinfo.tiparm(s, p1, p2, p3, p4);
    // tiparm's result lies in a buffer of the library that its next call may overwrite, so the
    // text is copied out here.
    return filled ? WithoutPadding(filled) : std::string();
}

int TerminfoNumber(const char *capName) {
    if (!described) return -1;
    const int n = Tinfo.tigetnum(capName);
    // tigetnum tells a name that is not numeric (-2) from an absent one (-1); callers see -1 for
    // both.
    return n >= 0 ? n : -1;
}

bool TerminfoFlag(const char *capName) {
    // A name that is not a flag gives -1, so a test for nonzero would take it as set.
    return described && Tinfo.tigetflag(capName) > 0;
}

std::string TerminfoString(const char *capName) {
    if (!described) return std::string(); // no description was read
    const char *s = Tinfo.tigetstr(capName);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1)) return std::string();
    return WithoutPadding(s);
}

std::vector<KeySequence> TerminfoKeySequences() {
    std::vector<KeySequence> out;
    for (const KeyCap &k : KeyCaps) {
        std::string s = TerminfoString(k.name);
        // Keys the terminal does not describe come back empty and are left out, as there are no
        // bytes to match.
        if (!s.empty()) out.push_back({s, k.code});
    }
    return out;
}

std::string TerminfoLeaveBytes() {
    // Colours and cursor are reset first and rmcup comes last. Missing capabilities add nothing.
    // TtyGuardSetLeaveBytes keeps at most 256 bytes and cuts from the end, so additions here must
    // leave room for rmcup.
    std::string s = TerminfoString("sgr0") + TerminfoString("op") + TerminfoString("oc");
    s += TerminfoString("Se");
    s += TerminfoString("cnorm");
    s += TerminfoString("rmcup");
    return s;
}
