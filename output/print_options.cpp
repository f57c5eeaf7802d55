#include "output/print_options.h"

#include <cstdio>
#include <cstdlib>

#include "base/strings.h"

bool PaperFromName(std::string_view name, PaperSize &paper) {
    const std::string n = AsciiLowerCase(name);
    if (n == "a4") {
        paper = PaperSize::A4;
        return true;
    }
    if (n == "letter") {
        paper = PaperSize::Letter;
        return true;
    }
    return false;
}

namespace {

// The first word of the file that is not a comment, as libpaper reads it.
std::string FirstPaperName(const char *path) {
    std::FILE *f = std::fopen(path, "re");
    if (!f) return std::string();
    std::string word;
    char line[256];
    while (word.empty() && std::fgets(line, sizeof line, f)) {
        const char *p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '#') continue;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            word += *p++;
    }
    std::fclose(f);
    return word;
}

} // namespace

PaperSize PaperInUse(const PrintOptionsRec &options) {
    if (options.paperGiven) return options.paper;
    // Debian's libpaper: PAPERSIZE names the paper; else the file PAPERCONF
    // names, else /etc/papersize. A name this program has no sheet for is
    // A4, as is no setting at all.
    std::string name;
    if (const char *env = std::getenv("PAPERSIZE"); env && *env) {
        name = env;
    } else {
        const char *conf = std::getenv("PAPERCONF");
        name = FirstPaperName(conf && *conf ? conf : "/etc/papersize");
    }
    PaperSize paper = PaperSize::A4;
    PaperFromName(name, paper);
    return paper;
}

bool BookletPagesFromText(std::string_view text, PrintOptionsRec &options) {
    if (text == "auto") {
        options.bookletAuto = true;
        return true;
    }
    if (text.empty() || text.size() > 3) return false;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 4 || n > 200 || n % 4 != 0) return false;
    options.bookletPages = static_cast<std::uint8_t>(n);
    options.bookletAuto = false;
    return true;
}

bool CreepFromText(std::string_view text, PrintOptionsRec &options) {
    // Digits, at most one point or comma, nothing else: no sign, no exponent.
    std::string number;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            number += '.';
        } else {
            return false;
        }
    }
    if (number.empty() || number == "." || number.size() > 8) return false;
    // Read by hand: the C library's reading follows the locale's point.
    double mm = 0, unit = 1;
    bool fraction = false;
    for (const char c : number) {
        if (c == '.') {
            fraction = true;
        } else if (fraction) {
            unit /= 10;
            mm += (c - '0') * unit;
        } else {
            mm = mm * 10 + (c - '0');
        }
    }
    if (mm > 1) return false;
    options.creepMm = mm;
    return true;
}

std::string BookletPagesText(const PrintOptionsRec &options) {
    return options.bookletAuto ? std::string("auto") : std::to_string(options.bookletPages);
}

std::string CreepText(const PrintOptionsRec &options) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", options.creepMm);
    std::string s = b;
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}
