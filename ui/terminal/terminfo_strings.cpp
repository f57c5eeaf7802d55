#include "ui/terminal/terminfo_strings.h"

#include "ui/keys.h"

#include <curses.h>
#include <term.h>

namespace {

// Drops the "$<5>" delays, which are for tputs, not for raw writes.
std::string WithoutPadding(const char *s) {
    std::string out;
    for (const char *p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char *q = p + 2;
            while (*q && *q != '>')
                ++q;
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
    {"kf1", 0x3B00},           {"kf2", 0x3C00},          {"kf3", 0x3D00},
    {"kf4", 0x3E00},           {"kf5", 0x3F00},          {"kf6", 0x4000},
    {"kf7", 0x4100},           {"kf8", 0x4200},          {"kf9", 0x4300},
    {"kf10", 0x4400},          {"kf11", 0x8500},         {"kf12", 0x8600},
    {"kHOM5", Key::CtrlHome},  {"kEND5", Key::CtrlEnd},  {"kLFT5", Key::CtrlLeft},
    {"kRIT5", Key::CtrlRight}, {"kPRV5", Key::CtrlPgUp}, {"kNXT5", Key::CtrlPgDn},
    {"kUP5", 0x8D00},          {"kDN5", 0x9100},         {"kIC5", 0x9200},
    {"kDC5", 0x9300},
};

} // namespace

std::string TerminfoString(const char *capName) {
    const char *s = tigetstr(capName);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1)) return std::string();
    return WithoutPadding(s);
}

std::vector<KeySequence> TerminfoKeySequences() {
    std::vector<KeySequence> out;
    for (const KeyCap &k : KeyCaps) {
        std::string s = TerminfoString(k.name);
        if (!s.empty()) out.push_back({s, k.code});
    }
    return out;
}

std::string TerminfoLeaveBytes() {
    std::string s = TerminfoString("sgr0") + TerminfoString("op") + TerminfoString("oc");
    s += TerminfoString("Se");
    s += TerminfoString("cnorm");
    s += TerminfoString("rmcup");
    return s;
}
