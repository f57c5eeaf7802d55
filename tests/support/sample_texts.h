// A text as Linux users write them, in the encodings it may come in, and
// what it must give in CP866: Russian and English lines, typographic quotes
// and dashes, ё, №, box drawing, tabs and empty lines.
#pragma once
#include <iconv.h>
#include <string>

#include "base/cp866.h"

struct SampleFeatures {
    bool typography = true; // « » „ “ ” ‘ ’ – — … and the no-break space, which KOI8-R lacks
    bool boxes = true; // box drawing, which CP1251 lacks
};

// Line k (from 1) of the 120-line sample, UTF-8.
inline std::string SampleLineUtf8(int k, SampleFeatures f) {
    const std::string n = std::to_string(k);
    switch (k % 6) {
    case 0:
        return f.typography ? "Глава " + n + ". «Ёлка» — это „сказка“ №" + n + "…"
                            : "Глава " + n + ". \"Ёлка\" - это сказка N" + n + "...";
    case 1:
        return f.typography ? "English line " + n + " with ‘quotes’ – and a\u00A0dash"
                            : "English line " + n + " with 'quotes' - and a dash";
    case 2:
        return f.boxes ? "╔══════╦══════╗ " + n + " ║ │ ─ ┼ ░▒▓█" : "+------+------+ " + n;
    case 3:
        return "Съешь же ещё этих мягких французских булок, да выпей чаю. Ёж, ёлка, щётка " + n;
    case 4:
        return "\tс табуляцией\tи ещё немного русского текста, чтобы строка вышла длиннее " + n;
    default:
        return "";
    }
}

// The same line as CP866 gives it: the stand-ins put in by hand.
inline std::string SampleLineCp866(int k, SampleFeatures f) {
    std::string s = SampleLineUtf8(k, f);
    const struct {
        const char *from, *to;
    } subs[] = {{"«", "\""}, {"»", "\""}, {"„", "\""}, {"“", "\""},  {"‘", "'"},
                {"’", "'"},  {"–", "-"},  {"—", "-"},  {"…", "..."}, {"\u00A0", " "}};
    for (const auto &r : subs)
        for (std::size_t at; (at = s.find(r.from)) != std::string::npos;)
            s.replace(at, std::string(r.from).size(), r.to);
    return Utf8ToCp866(s);
}

inline std::string SampleUtf8(SampleFeatures f = {}, const char *end = "\n") {
    std::string s;
    for (int k = 1; k <= 120; ++k)
        s += SampleLineUtf8(k, f) + end;
    return s;
}

inline std::string SampleCp866CrLf(SampleFeatures f = {}, const char *end = "\r\n") {
    std::string s;
    for (int k = 1; k <= 120; ++k)
        s += SampleLineCp866(k, f) + end;
    return s;
}

// UTF-8 into another encoding through glibc; empty when it cannot hold the text.
inline std::string Recode(const std::string &utf8, const char *to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out(utf8.size() * 4 + 8, '\0');
    char *in = const_cast<char *>(utf8.data()), *o = out.data();
    std::size_t il = utf8.size(), ol = out.size();
    const std::size_t r = iconv(cd, &in, &il, &o, &ol);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return std::string();
    out.resize(out.size() - ol);
    return out;
}
