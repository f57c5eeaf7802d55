#include "document/loader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "document/text_reader.h"
#include "session/messages.h"
#include "session/window_set.h"
#include "ui/backend.h"
#include "ui/cp866.h"
#include "ui/strings.h"
#include "ui/text_output.h"

namespace {

constexpr int BarCells = 30;
constexpr std::size_t MaxPageLineChars = 100;
constexpr std::uint8_t WaitAttr = 0x2F;

int FilledCells(long bytesRead, long fileSize) {
    if (fileSize <= 0 || bytesRead <= 0) return 0;
    long filled = bytesRead * BarCells / fileSize;
    return filled > BarCells ? BarCells : static_cast<int>(filled);
}

// Opens the text without waiting for a writer (a FIFO nobody writes to reads
// as empty); it stays non-blocking, so that the reader can wait on a slow
// pipe and still notice a break. -1 when it cannot be opened or is a
// directory.
int OpenText(const std::string &path, struct stat &st) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0) st.st_mode = 0; // the size cannot be told
    if (S_ISDIR(st.st_mode)) {
        TextFileIo.close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// The size as the progress bar takes it: a regular file's length; 0 for a
// pipe, whose length is not known; -1 for what is not a text file at all (a
// terminal, a device that never ends).
long TextFileSize(const struct stat &st) {
    if (S_ISREG(st.st_mode)) return static_cast<long>(st.st_size);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return 0;
    return -1;
}

// The line with its tabs expanded to the next multiple of 8 columns, cut to
// 100 characters and without its first form feed, straight into the slot;
// true when it held a form feed.
bool PutLine(const std::string &line, LineText &slot) {
    std::size_t out = 0;
    const char *in = line.data(), *end = in + line.size();
    while (in < end && out < MaxPageLineChars) {
        const char *tab = static_cast<const char *>(std::memchr(in, '\t', end - in));
        std::size_t run = static_cast<std::size_t>((tab ? tab : end) - in);
        if (run > MaxPageLineChars - out) run = MaxPageLineChars - out;
        std::memcpy(slot.text + out, in, run);
        out += run;
        in += run;
        if (in < end && *in == '\t' && out < MaxPageLineChars) {
            std::size_t next = (out / 8 + 1) * 8;
            if (next > MaxPageLineChars) next = MaxPageLineChars;
            std::memset(slot.text + out, ' ', next - out);
            out = next;
            ++in;
        }
    }
    char *ff = static_cast<char *>(std::memchr(slot.text, '\f', out));
    if (ff) {
        std::memmove(ff, ff + 1, static_cast<std::size_t>(slot.text + out - ff - 1));
        --out;
    }
    slot.len = static_cast<std::uint8_t>(out);
    return ff != nullptr;
}

void Load(const std::string &name, const std::string &path);

} // namespace

std::string ProgressBar(long bytesRead, long fileSize) {
    return PadWithChar(PadWithChar(std::string(), '\xDB', FilledCells(bytesRead, fileSize)), '\xB0',
                       BarCells);
}

void LoadText(const LoadedText &named) {
    // What the last load found stays until this one finds otherwise.
    Document.TypedName = named.TypedName;
    Document.DocumentName = named.DocumentName;
    Document.Path = named.Path;
    Load(named.TypedName, named.Path);
}

void LoadText(const std::string &name) {
    LoadText(NamedText(name));
}

void ReloadText() {
    Document.NoTextLoaded = true;
    const std::string path = Document.Path;
    Load(path, path);
}

std::string ConversionNote() {
    if (Document.Encoding == TextEncoding::Cp866) return std::string();
    return "Из "_cp + EncodingLabel(Document.Encoding) + "; без места в CP866: "_cp +
           std::to_string(Document.UnplacedChars);
}

namespace {

// name: as the user gave it, for the reports; path: what is opened.
void Load(const std::string &name, const std::string &path) {
    Document.NoTextLoaded = true;
    Document.Encoding = TextEncoding::Cp866;
    Document.UnplacedChars = 0;
    Document.CutAtPageLimit = false;
    struct stat st;
    int fd = OpenText(path, st);
    if (fd < 0) {
        FileErrorBox("Не могу открыть файл"_cp, name, errno);
        return;
    }
    long fileSize = TextFileSize(st);
    if (fileSize < 0) {
        TextFileIo.close(fd);
        FileErrorBox("Не могу прочесть файл"_cp, name);
        return;
    }

    ShowWindowNoCursor(WaitWindow);
    WriteInWindow(CenterText("Читается файл "_cp + FileNameOnly(Document.DocumentName), 32), 2, 1,
                  WaitAttr);
    // Shown whole before the first read: a slow file must not leave the
    // last step of the window's explode on the screen while it waits.
    PresentNow();

    const int lines = PageLines();
    static TextReader reader; // 24 KB of buffers: kept off the stack
    TextReaderInit(reader, fd, RequestedEncoding);
    long bytesRead = 0;
    int shownCells = -1, sincePresent = 0;
    std::string line;
    Document.PageCount = 0;
    ClearPageBuffer(0);
    while (!TextEnded(reader) && Document.PageCount < MaxPages) {
        if (!ReadTextLine(reader, line)) {
            FileErrorBox("Не могу прочесть файл"_cp, name, reader.error);
            break;
        }
        // A CP866 text counts a CR LF after every line, as it always has; a
        // converted one counts the file bytes it has come through.
        if (TextReaderEncoding(reader) == TextEncoding::Cp866)
            bytesRead += static_cast<long>(line.size()) + 2;
        else
            bytesRead = TextBytesTaken(reader);
        int cells = FilledCells(bytesRead, fileSize);
        if (cells != shownCells) {
            WriteInWindow(ProgressBar(bytesRead, fileSize), 3, 2, WaitAttr);
            shownCells = cells;
            PresentIfDue();
        } else if (++sincePresent == 64) {
            sincePresent = 0;
            PresentIfDue(); // also where a Ctrl-Break is noticed during a long load
        }

        if (PutLine(line, PageSlot(0, LineCursor)))
            LineCursor = static_cast<std::uint8_t>(lines + 1);
        else
            ++LineCursor;

        if (LineCursor > lines || TextEnded(reader)) {
            if (!StorePage(Document.PageCount)) {
                ErrorBox("Ошибка записи во временный файл"_cp);
                break;
            }
            ClearPageBuffer(0);
            ++Document.PageCount;
        }
    }
    Document.CutAtPageLimit = Document.PageCount == MaxPages && !TextEnded(reader);
    Document.Encoding = TextReaderEncoding(reader);
    Document.UnplacedChars = TextReaderUnplaced(reader);

    bool closed = TextFileIo.close(fd) == 0;
    WaitWindow = HideTopWindow();
    if (!closed) {
        FileErrorBox("Не могу закрыть файл"_cp, name, errno);
        return;
    }
    Document.NoTextLoaded = false;
    // The pages that fit stay loaded; the user must know the rest is not there.
    if (Document.CutAtPageLimit)
        FileErrorBox("Загружены только первые "_cp + std::to_string(MaxPages) + " страниц"_cp,
                     name);
}

} // namespace
