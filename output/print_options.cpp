#include "output/print_options.h"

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

std::string SystemPaperNotTaken(const PrintOptionsRec &options) {
    if (options.paperGiven) return std::string();
    const std::string name = SystemPaperName();
    PaperSize paper;
    return name.empty() || PaperFromName(name, paper) ? std::string() : name;
}
