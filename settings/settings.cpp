#include "settings/settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cp866.h"
#include "base/write_all.h"
#include "session/messages.h"

SettingsRecord Settings;

std::string SettingsFileName = "PFBK.SET";

const std::uint8_t SettingsSignature[SettingsSignatureSize] = {
    'P',  'a', 'm', 'f', 'l', 'e', 'x', ' ', 'P', 'r', 'i', 'n', 't', 'i',  'n',
    'g',  ' ', 's', 'e', 't', 't', 'i', 'n', 'g', 's', ' ', 'f', 'i', 'l',  'e',
    ',',  ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n', ' ', '1', '.', '1', 0x0D, 0x0A,
    0x1A, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

namespace {
long SysWrite(int fd, const void *buf, std::size_t n) {
    return ::write(fd, buf, n);
}
int SysClose(int fd) {
    return ::close(fd);
}

// Told as about the settings file, with the system's reason, where a report
// names them (printing without the screen).
void SettingsError(const char *message, int reason) {
    FileErrorBox(Utf8ToCp866(message), "файл режимов " + SettingsFileName, reason);
}
void CannotOpen(int reason = errno) {
    SettingsError("Не могу открыть файл", reason);
}
void CannotRead(int reason) {
    SettingsError("Не могу прочесть файл", reason);
}
void BadData() {
    SettingsError("Неверный файл данных", 0);
}
void WriteError() {
    SettingsError("Ошибка записи на диск", errno);
}
void CannotClose() {
    SettingsError("Не могу закрыть файл", errno);
}

bool IsBoolean(std::uint8_t b) {
    return b <= 1;
}

// DOS refuses to open a read-only file for writing, whoever asks; a file
// without any write permission stands for one, also for root.
bool WritableFile(const struct stat &st) {
    return (st.st_mode & 0222) != 0;
}

// Reads up to n bytes, as many as the file has; -1 on a read error.
long ReadFully(int fd, std::uint8_t *buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long>(got);
}

// Writes all n bytes through the seam; false on an error or a write that
// stops short.
bool WriteFully(int fd, const std::uint8_t *buf, std::size_t n) {
    std::size_t done = 0;
    return WriteAllThrough(
        [fd](const void *p, std::size_t count) { return SettingsIo.write(fd, p, count); }, buf, n,
        done);
}

// Whether a link's target may be overwritten: only a settings file of the
// user's own. A link planted by someone else (to /etc/passwd, say) must not
// make a save replace whatever it points at.
bool OwnSettingsFile(const char *path) {
    int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    std::uint8_t head[SettingsSignatureSize];
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                    st.st_size == static_cast<off_t>(SettingsFileSize) &&
                    ReadFully(fd, head, sizeof head) == static_cast<long>(sizeof head) &&
                    std::memcmp(head, SettingsSignature, sizeof head) == 0;
    ::close(fd);
    return ok;
}

// The file the settings really go to: a link to a settings file is
// followed, so that saving replaces what it points at and the link stays.
// Empty: a link that must be left alone.
std::string SaveTarget() {
    struct stat st;
    if (::lstat(SettingsFileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        errno = 0;
        if (::realpath(SettingsFileName.c_str(), real) && OwnSettingsFile(real)) return real;
        // A dangling link keeps realpath's reason; any other target is refused.
        if (errno == 0) errno = EACCES;
        return std::string();
    }
    return SettingsFileName;
}

std::string DirectoryOf(const std::string &path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
} // namespace

SettingsFileOps SettingsIo = {SysWrite, SysClose};

void UseDefaultSettingsIo() {
    SettingsIo = {SysWrite, SysClose};
}

void SetDefaultSettings(SettingsRecord &r) {
    std::memset(&r, 0, sizeof r);
    r.NumberOffset = 0;
    r.NumberPages = 1;
    r.LeftMargin = 0;
    r.HeadText.assign(std::string("Page ") + NumberPlaceholder);
    r.HeadAlign = 2;
    r.HeadAtTop = 0;
    r.LineWidth = 100;
    r.LinesPerPage = 53;
    r.Reserved1 = 0;
    r.NoNumberOnFirstPage = 0;
    r.Reserved2 = 0;
    r.UnderlineHead = 0;
}

void SetDefaultSettings() {
    SetDefaultSettings(Settings);
}

bool SameSettings(const SettingsRecord &a, const SettingsRecord &b) {
    return a.NumberOffset == b.NumberOffset && a.NumberPages == b.NumberPages &&
           a.LeftMargin == b.LeftMargin && a.HeadText.str() == b.HeadText.str() &&
           a.HeadAlign == b.HeadAlign && a.HeadAtTop == b.HeadAtTop && a.LineWidth == b.LineWidth &&
           a.LinesPerPage == b.LinesPerPage && a.Reserved1 == b.Reserved1 &&
           a.NoNumberOnFirstPage == b.NoNumberOnFirstPage && a.Reserved2 == b.Reserved2 &&
           a.UnderlineHead == b.UnderlineHead;
}

bool SettingsUsable(const SettingsRecord &r) {
    // The page images hold at most 53 text lines; the dialog edits the
    // numbering start as 1..255, so an offset of 255 could not be shown.
    // Two padded lines of at most 127 make one printed line within 255, and
    // below 100 the longest text line would run into the right page.
    return r.LinesPerPage >= 1 && r.LinesPerPage <= 53 && r.LeftMargin <= 10 && r.HeadAlign <= 2 &&
           r.LineWidth >= 100 && r.LineWidth <= 127 && r.NumberOffset <= 254 &&
           r.HeadText.len <= 117 && IsBoolean(r.NumberPages) && IsBoolean(r.HeadAtTop) &&
           IsBoolean(r.NoNumberOnFirstPage) && IsBoolean(r.UnderlineHead);
}

bool ParseSettingsFile(const std::uint8_t *data, std::size_t n, SettingsRecord &out,
                       SettingsProblem &problem) {
    problem = SettingsProblem::None;
    if (!data || n < SettingsSignatureSize)
        problem = SettingsProblem::CannotRead;
    else if (std::memcmp(data, SettingsSignature, SettingsSignatureSize) != 0)
        problem = SettingsProblem::BadData;
    else if (n < SettingsFileSize)
        problem = SettingsProblem::CannotRead;
    else {
        SettingsRecord r;
        std::memcpy(&r, data + SettingsSignatureSize, sizeof r);
        if (SettingsUsable(r)) {
            out = r;
            return true;
        }
        problem = SettingsProblem::BadData;
    }
    SetDefaultSettings(out);
    return false;
}

void BuildSettingsFile(const SettingsRecord &r, std::uint8_t out[SettingsFileSize]) {
    std::memcpy(out, SettingsSignature, SettingsSignatureSize);
    SettingsRecord copy = r;
    std::size_t used = copy.HeadText.len > 117 ? 117 : copy.HeadText.len;
    std::memset(copy.HeadText.text + used, 0, 117 - used);
    std::memcpy(out + SettingsSignatureSize, &copy, sizeof copy);
}

bool SettingsFileExists() {
    struct stat st;
    return ::stat(SettingsFileName.c_str(), &st) == 0;
}

void LoadSettings() {
    int fd = ::open(SettingsFileName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int reason = errno;
    struct stat st;
    bool statted = false;
    if (fd >= 0 &&
        (!(statted = ::fstat(fd, &st) == 0) || !S_ISREG(st.st_mode) || !WritableFile(st))) {
        // A directory never opens for writing: what is left is a failed
        // fstat, a special file, or a regular one that is read-only.
        reason = !statted ? errno : S_ISREG(st.st_mode) ? EACCES : 0;
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        CannotOpen(reason);
        SetDefaultSettings();
        return;
    }

    std::uint8_t data[SettingsFileSize];
    long got = ReadFully(fd, data, sizeof data);
    const int readReason = got < 0 ? errno : 0;
    SettingsRecord loaded;
    SettingsProblem problem = SettingsProblem::CannotRead;
    bool ok = got >= 0 && ParseSettingsFile(data, static_cast<std::size_t>(got), loaded, problem);
    if (!ok) {
        SettingsIo.close(fd);
        SetDefaultSettings();
        if (problem == SettingsProblem::BadData)
            BadData();
        else
            CannotRead(readReason);
        return;
    }
    Settings = loaded;
    if (SettingsIo.close(fd) != 0) CannotClose();
}

void SaveSettings() {
    // The new contents go to a temporary file beside the old one, which is
    // replaced only when they are complete: a full disk never costs the
    // settings saved before.
    std::string target = SaveTarget();
    if (target.empty()) {
        WriteError();
        return;
    }
    struct stat st;
    mode_t mode = NewFileMode();
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode) || !WritableFile(st) || ::access(target.c_str(), W_OK) != 0) {
            CannotOpen(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
            return;
        }
        mode = st.st_mode & 07777;
    }

    std::string temp = DirectoryOf(target) + "/.PFBK.SET.XXXXXX";
    int fd = ::mkstemp(temp.data());
    const bool inPlace = fd < 0 && exists;
    if (inPlace) {
        // No room for a new file beside it (a directory the user may not
        // write): the file itself is rewritten, as DOS would do.
        // A link slipped in since the look above is not followed.
        fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        CannotOpen();
        return;
    }
    if (!inPlace) ::fchmod(fd, mode);
    auto dropTemp = [&] {
        if (!inPlace) ::unlink(temp.c_str());
    };

    std::uint8_t data[SettingsFileSize];
    BuildSettingsFile(Settings, data);
    if (!WriteFully(fd, data, SettingsSignatureSize) ||
        !WriteFully(fd, data + SettingsSignatureSize, sizeof(SettingsRecord)) || ::fsync(fd) != 0) {
        SettingsIo.close(fd);
        dropTemp();
        WriteError();
        return;
    }
    if (SettingsIo.close(fd) != 0) {
        dropTemp();
        CannotClose();
        return;
    }
    if (!inPlace && ::rename(temp.c_str(), target.c_str()) != 0) {
        dropTemp();
        WriteError();
    }
}
