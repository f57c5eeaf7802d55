#include "output/job/print_options.h"

#include <cstdio>
#include <cstdlib>

#include "base/strings.h"

namespace {

struct PaperNames {
    PaperSize paper;
    const char *name; // as --paper= and libpaper give it, lower case
    const char *cups; // as CUPS's media gives it
    const char *ipp;  // the self-describing name IPP gives it
};

constexpr PaperNames Papers[] = {
    {PaperSize::A4, "a4", "A4", "iso_a4_210x297mm"},
    {PaperSize::Letter, "letter", "Letter", "na_letter_8.5x11in"},
    {PaperSize::A5, "a5", "A5", "iso_a5_148x210mm"},
    {PaperSize::Legal, "legal", "Legal", "na_legal_8.5x14in"},
};

} // namespace

bool PaperFromName(std::string_view name, PaperSize &paper) {
    const std::string n = AsciiLowerCase(name);
    for (const PaperNames &p : Papers)
        if (n == p.name || n == p.ipp) {
            paper = p.paper;
            return true;
        }
    return false;
}

const char *PaperName(PaperSize paper) {
    for (const PaperNames &p : Papers)
        if (p.paper == paper) return p.cups;
    return "A4";
}

const char *CupsSidesName(DuplexMode d) {
    switch (d) {
    case DuplexMode::Short:
        return "two-sided-short-edge";
    case DuplexMode::Long:
        return "two-sided-long-edge";
    case DuplexMode::None:
    case DuplexMode::Manual:
        break;
    }
    return "one-sided";
}

bool DuplexFromCupsSides(std::string_view sides, DuplexMode &d) {
    if (sides == "one-sided")
        d = d == DuplexMode::Manual ? DuplexMode::Manual : DuplexMode::None;
    else if (sides == "two-sided-short-edge")
        d = DuplexMode::Short;
    else if (sides == "two-sided-long-edge")
        d = DuplexMode::Long;
    else
        return false;
    return true;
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

// Debian's libpaper: PAPERSIZE names the paper; else the file PAPERCONF
// names, else /etc/papersize.
std::string SystemPaperName() {
    if (const char *env = std::getenv("PAPERSIZE"); env && *env) return env;
    const char *conf = std::getenv("PAPERCONF");
    return FirstPaperName(conf && *conf ? conf : "/etc/papersize");
}

} // namespace

PaperSize PaperInUse(const PrintOptionsRec &options) {
    if (options.paperGiven) return options.paper;
    // A name this program has no sheet for is A4 (and told, see
    // SystemPaperNotTaken), as is no setting at all.
    PaperSize paper = PaperSize::A4;
    PaperFromName(SystemPaperName(), paper);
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

std::string SystemPaperNotTaken(const PrintOptionsRec &options) {
    if (options.paperGiven) return std::string();
    const std::string name = SystemPaperName();
    PaperSize paper;
    return name.empty() || PaperFromName(name, paper) ? std::string() : name;
}
