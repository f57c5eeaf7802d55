/*
 * Holds the printing choices in one global record and carries them to and from a small text file.
 * Loading reads the whole file, then parses it line by line against the table of fields; saving
 * builds the text from the record and swaps it in by a rename. The table drives both ways: it
 * decides which names are known, which values pass and in what order they are written. Failures
 * end in an error box, not in a return value.
 */
#include "output/job/print_choices.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cp866.h"
#include "output/job/print_options.h"
#include "session/messages.h"
#include "settings/settings.h"

namespace {

// The option's own parser runs on a scratch record and only its verdict is kept: "auto" and "40"
// pass, "42" fails as no multiple of 4.
bool TakesBookletPages(const std::string &value) {
    PrintOptionsRec o;
    return BookletPagesFromText(value, o);
}

bool TakesCreep(const std::string &value) {
    PrintOptionsRec o;
    return CreepFromText(value, o);
}

} // namespace

const std::vector<PrintChoiceField> PrintChoiceFields = {
    {"duplex", "Стороны листа", {"short", "long", "none", "manual"}},
    {"paper", "Бумага", {"a4", "a5", "letter", "legal"}},
    {"booklet-pages", "Страниц в тетради", {}, TakesBookletPages},
    {"creep", "Толщина бумаги, мм", {}, TakesCreep},
    {"marks", "Метки сгиба", {"yes", "no"}},
    {"font", "Шрифт PDF", {}},
};

PrintChoicesRec PrintChoices;

namespace {

constexpr const char *FileName = "PFBK.PRT";
constexpr const char *PrinterName = "printer";
constexpr std::size_t LongestFile = 64 * 1024; // a file of choices is a few lines

// The null for an unknown name is what lets the parser tell a foreign line from a bad value.
const PrintChoiceField *FieldNamed(const std::string &name) {
    for (const PrintChoiceField &f : PrintChoiceFields)
        if (name == f.name) return &f;
    return nullptr;
}

// A field without words takes any text: its option reads it.
} // namespace

bool PrintChoiceTakes(const PrintChoiceField &f, const std::string &word) {
    if (f.words.empty()) return !word.empty() && (!f.takes || f.takes(word));
    for (const char *w : f.words)
        if (word == w) return true;
    return false;
}

namespace {

// reason is an errno value, or 0 when the file's content is at fault and no system call failed.
void Error(const char *message, int reason) {
    FileErrorBox(Utf8ToCp866(message), "файл принтера " + PrintChoicesFileName(), reason);
}

} // namespace

std::string PrintChoiceValue(const PrintChoicesRec &c, const std::string &name) {
    for (const auto &[n, v] : c.values)
        if (n == name) return v;
    return std::string();
}

void SetPrintChoice(PrintChoicesRec &c, const std::string &name, const std::string &value) {
    // Removing before appending keeps at most one entry a name, so a repeated line in the file
    // overrides the earlier one.
    std::erase_if(c.values, [&name](const auto &nv) { return nv.first == name; });
    if (!value.empty()) c.values.emplace_back(name, value);
}

std::string PrintChoicesFileName() {
    // The slash is kept with the directory: "conf/x" gives "conf/PFBK.PRT", and a bare "x" gives
    // "PFBK.PRT".
    const std::size_t slash = SettingsFileName.rfind('/');
    return slash == std::string::npos ? FileName : SettingsFileName.substr(0, slash + 1) + FileName;
}

std::string BuildPrintChoicesFile(const PrintChoicesRec &c) {
    std::string text = "# pfbk: куда и как печатать\n";
    // An empty printer gets no line, because the parser refuses "printer=" as unusable.
    if (!c.printer.empty()) text += std::string(PrinterName) + "=" + c.printer + "\n";
    // In the order of the fields, whatever order they were chosen in.
    for (const PrintChoiceField &f : PrintChoiceFields)
        if (const std::string v = PrintChoiceValue(c, f.name); !v.empty())
            text += std::string(f.name) + "=" + v + "\n";
    for (const std::string &line : c.foreign)
        text += line + "\n";
    return text;
}

bool ParsePrintChoicesFile(const std::string &text, PrintChoicesRec &c, std::string &bad) {
    c = PrintChoicesRec();
    bad.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The first = splits the line, so a value may hold more of them: "printer=a=b" gives
        // "a=b". Without one the name stays empty and the line counts as bad.
        const std::size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        const PrintChoiceField *f = FieldNamed(name);
        // A control character has no place in a name or a destination.
        bool clean = true;
        // The unsigned type matters: bytes from 0x80 up, as in UTF-8 text, must compare as large
        // and not as negative.
        for (unsigned char ch : line)
            clean = clean && ch >= 0x20 && ch != 0x7F;
        // The order sorts the lines: "duplex=both" has a known name and a refused word, so it is
        // bad, while "tray=2" is foreign and kept. Parsing goes on after a bad line.
        if (clean && name == PrinterName && !value.empty()) {
            c.printer = value;
        } else if (clean && f && PrintChoiceTakes(*f, value)) {
            SetPrintChoice(c, name, value);
        } else if (clean && !name.empty() && !f && name != PrinterName) {
            c.foreign.push_back(line);
        } else if (bad.empty()) {
            bad = line;
        }
    }
    return bad.empty();
}

void LoadPrintChoices() {
    PrintChoices = PrintChoicesRec();
    const std::string name = PrintChoicesFileName();
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO.
    const int fd = open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) Error("Не могу открыть файл", errno);
        return;
    }
    std::string text;
    char block[4096];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        // The size is tested before the append, so the text can pass the limit by one block at
        // most; the test after the loop catches a file that ended there.
        if (n < 0 || text.size() > LongestFile) break;
        text.append(block, static_cast<std::size_t>(n));
    }
    // Taken before close, which may change errno.
    const int why = errno;
    close(fd);
    if (n < 0 || text.size() > LongestFile) {
        Error(n < 0 ? "Не могу прочесть файл" : "Неверный файл данных", n < 0 ? why : 0);
        return;
    }
    std::string bad;
    if (!ParsePrintChoicesFile(text, PrintChoices, bad)) Error("Неверный файл данных", 0);
}

void SavePrintChoices() {
    const std::string name = PrintChoicesFileName();
    struct stat st;
    const bool exists = lstat(name.c_str(), &st) == 0;
    if (!exists && PrintChoices.printer.empty() && PrintChoices.values.empty()) return;
    // Replaced whole: a full disk never costs the choices saved before. A
    // link or anything but a file of the user's own is not followed.
    if (exists && (!S_ISREG(st.st_mode) || st.st_uid != getuid())) {
        Error("Не могу открыть файл", S_ISDIR(st.st_mode) ? EISDIR : EACCES);
        return;
    }
    const std::size_t slash = name.rfind('/');
    // The temporary file shares the target's directory because rename cannot cross file systems.
    std::string temp = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) +
                       ".PFBK.PRT.XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        Error("Не могу открыть файл", errno);
        return;
    }
    if (exists)
        fchmod(fd, st.st_mode & 07777);
    else {
        // The mask can only be read by setting it, so it is put back at once. mkstemp makes the
        // file private; a mask of 022 turns that into 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    const std::string text = BuildPrintChoicesFile(PrintChoices);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    const bool written = done == text.size() && fsync(fd) == 0;
    const int why = errno;
    // close runs in every case, rename only after a full write and sync, so the old file stays
    // until the new one is complete.
    if (close(fd) != 0 || !written || rename(temp.c_str(), name.c_str()) != 0) {
        const int reason = written ? errno : why;
        unlink(temp.c_str());
        Error("Ошибка записи на диск", reason);
    }
}
