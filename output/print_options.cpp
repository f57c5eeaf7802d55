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
