#include "document/loader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/cp866.h"
#include "base/halt.h"
#include "base/shown_argument.h"
#include "base/strings.h"
#include "document/line_wrap.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_geometry.h"
#include "document/page_store.h"
#include "document/running_head.h"
#include "document/text_reader.h"
#include "document/text_spool.h"
#include "session/messages.h"
#include "session/operator.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/backend.h"
#include "ui/keyboard.h"
#include "ui/keys.h"
#include "ui/text_output.h"

namespace {

const LoadOptions DefaultLoadOptions;
const LoadOptions *Options = &DefaultLoadOptions;

constexpr int BarCells = 30;
constexpr std::uint8_t WaitAttr = 0x2F;

int FilledCells(long bytesRead, long fileSize) {
    if (fileSize <= 0 || bytesRead <= 0) return 0;
    long filled = bytesRead * BarCells / fileSize;
    return filled > BarCells ? BarCells : static_cast<int>(filled);
}

// Opens the text without waiting for a writer; it stays non-blocking, so
// that the reader can wait on a slow pipe and still notice a break. -1 when
// it cannot be opened or is a directory.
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

// A named pipe opened before its writer reads as empty until one comes: the
// load waits for the first bytes or for a writer that came and went, as the
// other waits do (a tenth of a second at a time, a signal or Ctrl-Break
// ends the program, Esc gives the text up). False when Esc gave it up.
bool WaitForWriter(int fd, const std::string &name) {
    WriteInWindow(CenterText("Жду записи в канал; Esc-отказ"_cp, BarCells), 3, 2, WaitAttr);
    PresentNow();
    for (int slices = 0;; ++slices) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) return true;
        CheckPendingStop();
        if (KeyReady() && ReadKeyCode() == Key::Esc) return false;
        // Without the screen, a wait that goes on is said once.
        if (slices == 10 && ActiveOperator().tell)
            ActiveOperator().tell(ShownArgument(name) + ": жду, пока в канал начнут писать");
    }
}

// The size as the progress bar takes it: a regular file's length; 0 for a
// pipe, whose length is not known; -1 for what is not a text file at all (a
// terminal, a device that never ends).
long TextFileSize(const struct stat &st) {
    if (S_ISREG(st.st_mode)) return static_cast<long>(st.st_size);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return 0;
    return -1;
}

// Where the body lines of the text go: slot by slot into buffer side 0, a
// full page into the store.
struct PageFill {
    int lines;        // LinesPerPage
    bool storeFailed; // told to the user already
    bool atLimit;     // a body line found the store's last page full
    std::size_t widest;
    unsigned long cyrillic, latin; // letters of the body lines
    // Characters of the scripts that share the ideographs: whether the text
    // is Chinese, Japanese or Korean decides how its ideographs are drawn.
    unsigned long han, kana, hangul;
};

// Counts the letters of a body line: which alphabet the text is in. The
// first few thousand letters tell it; a long text is not counted through.
constexpr unsigned long LettersEnough = 1 << 12;

// Per CP866 byte: 1 for a Cyrillic letter, 2 for a Latin one, else 0; a
// table, so that a line is counted without a branch on its letters.
struct LetterKinds {
    std::uint8_t kind[256];
};
constexpr LetterKinds MakeLetterKinds() {
    LetterKinds k{};
    for (int b = 0; b < 256; ++b)
        k.kind[b] = (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1) ? 1
                    : ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')           ? 2
                                                                         : 0;
    return k;
}
constexpr LetterKinds Kinds = MakeLetterKinds();

// Letters of every alphabet counted so far: a text of ideographs is told
// by its first few thousand as a text of letters is.
unsigned long LettersCounted(const PageFill &f) {
    return f.cyrillic + f.latin + f.han + f.kana + f.hangul;
}

void CountLetters(PageFill &f, const char *text, std::size_t len) {
    if (LettersCounted(f) >= LettersEnough) return;
    unsigned long cyrillic = 0, latin = 0;
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint8_t k = Kinds.kind[static_cast<std::uint8_t>(text[i])];
        cyrillic += k & 1;
        latin += k >> 1;
    }
    f.cyrillic += cyrillic;
    f.latin += latin;
}

// The same for the ideographs, kana and hangul of a line as written: they
// are all three bytes long in UTF-8, so the lead byte and the next tell
// them without decoding the rest.
void CountIdeographs(PageFill &f, const char *utf8, std::size_t len) {
    // Counted on where other letters are many: a few ideographs among them
    // still choose their forms.
    if (f.han + f.kana + f.hangul >= LettersEnough) return;
    for (std::size_t i = 0; i + 2 < len; ++i) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        if (b < 0xE3 || b > 0xED) continue;
        const char32_t c = (char32_t(b & 0x0F) << 12) |
                           (char32_t(static_cast<std::uint8_t>(utf8[i + 1]) & 0x3F) << 6) |
                           char32_t(static_cast<std::uint8_t>(utf8[i + 2]) & 0x3F);
        if (c >= 0x3040 && c < 0x3100)
            ++f.kana;
        else if ((c >= 0x3400 && c < 0x4DC0) || (c >= 0x4E00 && c < 0xA000))
            ++f.han;
        else if (c >= 0xAC00 && c < 0xD7B0)
            ++f.hangul;
        i += 2;
    }
}

// Of the scripts that share the ideographs, the one the text is written in,
// told by kana and hangul: "ja", "ko", "zh"; empty for a text without any.
std::string IdeographLanguageOf(const PageFill &f) {
    if (f.han + f.kana + f.hangul == 0) return std::string();
    if (f.hangul > f.kana) return "ko";
    return f.kana > 0 ? "ja" : "zh";
}

// The language the letters counted say: Russian where Cyrillic letters
// outnumber Latin ones, Chinese, Japanese or Korean where the characters
// of those scripts do (each counted three times, as a syllable or a word
// against a letter's sound).
std::string LanguageOf(const PageFill &f) {
    const unsigned long cjk = f.han + f.kana + f.hangul;
    if (cjk > 0 && 3 * cjk >= f.cyrillic + f.latin) return IdeographLanguageOf(f);
    return f.cyrillic > f.latin ? "ru" : "";
}

} // namespace

std::size_t WrapWidth() {
    const std::size_t width =
        Settings.LineWidth < BodyLineChars ? Settings.LineWidth : BodyLineChars;
    return width > Settings.LeftMargin ? width - Settings.LeftMargin : 1;
}

namespace {

bool StoreFullPage(PageFill &f) {
    if (!StorePage(Document.PageCount)) {
        ErrorBox("Ошибка записи во временный файл"_cp);
        f.storeFailed = true;
        return false;
    }
    const PageQuestionMarks &marks = UnicodePageBuffers[0].marks;
    Document.UnplacedChars += marks.noPlace;
    Document.ControlChars += marks.controls;
    ClearPageBuffer(0);
    ++Document.PageCount;
    return true;
}

bool PutBodyLine(void *ctx, const BodyLine &line) {
    PageFill &f = *static_cast<PageFill *>(ctx);
    if (Document.PageCount >= MaxPages) {
        f.atLimit = true;
        return false;
    }
    LineText &slot = PageSlot(0, LineCursor);
    std::memcpy(slot.text, line.text, line.len);
    slot.len = static_cast<std::uint8_t>(line.len);
    std::size_t inked = line.len;
    while (inked > 0 && line.text[inked - 1] == ' ')
        --inked;
    if (inked > f.widest) f.widest = inked;
    CountLetters(f, line.text, inked);
    if (line.utf8) {
        if (line.marks.noPlace > 0) CountIdeographs(f, line.utf8, line.utf8Len);
        SetUnicodeSlot(0, LineCursor, std::string_view(line.utf8, line.utf8Len));
    }
    PageQuestionMarks &marks = UnicodePageBuffers[0].marks;
    marks.noPlace = static_cast<std::uint16_t>(marks.noPlace + line.marks.noPlace);
    marks.controls = static_cast<std::uint16_t>(marks.controls + line.marks.controls);
    LineCursor = line.formFeed ? static_cast<std::uint8_t>(f.lines + 1)
                               : static_cast<std::uint8_t>(LineCursor + 1);
    return LineCursor <= f.lines || StoreFullPage(f);
}

// The spool of the last text from a pipe is let go when another text comes.
void DropSpool() {
    if (Document.Spool >= 0) ::close(Document.Spool);
    Document.Spool = -1;
    Document.SpoolError = 0;
    Document.FromPipe = false;
}

// name: as the user gave it, for the reports; path: what is opened, unless
// the text is read again from its spool.
void Load(const std::string &name, const std::string &path, bool fromSpool = false);

} // namespace

std::string ProgressBar(long bytesRead, long fileSize) {
    return PadWithChar(PadWithChar(std::string(), '\xDB', FilledCells(bytesRead, fileSize)), '\xB0',
                       BarCells);
}

void UseLoadOptions(const LoadOptions *options) {
    Options = options ? options : &DefaultLoadOptions;
}

void LoadText(const LoadedText &named) {
    // What the last load found stays until this one finds otherwise.
    Document.NoTextLoaded = true;
    Document.TypedName = named.TypedName;
    Document.DocumentName = named.DocumentName;
    Document.Path = named.Path;
    Load(named.TypedName, named.Path);
}

void LoadText(const std::string &name) {
    LoadText(NamedText(name));
}

bool LoadedForOtherSettings(std::uint8_t linesBefore) {
    if (Document.NoTextLoaded) return false;
    return Settings.LinesPerPage != linesBefore ||
           (Document.LongLinesRule == LongLineRule::Wrap && Document.WrappedAt != WrapWidth());
}

void ReloadText() {
    Document.NoTextLoaded = true;
    const std::string path = Document.Path;
    if (!Document.FromPipe) {
        Load(path, path);
    } else if (Document.Spool >= 0) {
        Load(path, path, true);
    } else {
        // The pipe is empty now, and what came through it could not be kept.
        FileErrorBox("Не могу прочесть файл"_cp, path, Document.SpoolError);
        DropSpool();
    }
}

std::string ConversionNote(bool cp866Destination) {
    const std::string label = EncodingLabel(Document.Encoding);
    // Where the pages are drawn as they are written (a PDF), no letter is
    // lost for want of a place in CP866: the count would only alarm.
    const std::string unplaced =
        cp866Destination ? std::to_string(Document.UnplacedChars) : std::string();
    // A guess takes the short form, so that the row still holds it.
    if (Document.EncodingGuessed)
        return (Document.Encoding == TextEncoding::Cp866 ? label : "Из "_cp + label) +
               " (догадка)"_cp +
               (Document.Encoding == TextEncoding::Cp866 || unplaced.empty()
                    ? std::string()
                    : "; без места: "_cp + unplaced);
    if (Document.Encoding == TextEncoding::Cp866) return std::string();
    if (unplaced.empty()) return "Из "_cp + label;
    return "Из "_cp + label + "; без места в CP866: "_cp + unplaced;
}

std::string LongLinesNote() {
    if (Document.LongLines == 0) return std::string();
    return (Document.LongLinesRule == LongLineRule::Cut ? "Обрезано длинных строк: "_cp
                                                        : "Перенесено длинных строк: "_cp) +
           std::to_string(Document.LongLines);
}

std::string LoadNotes(bool cp866Destination) {
    const std::string conversion = ConversionNote(cp866Destination), longLines = LongLinesNote();
    if (longLines.empty()) return conversion;
    if (conversion.empty()) return longLines;
    // Both on one row: each in its short form.
    return std::string(EncodingLabel(Document.Encoding)) + (Document.EncodingGuessed ? "?" : "") +
           (cp866Destination ? "; без места: "_cp + std::to_string(Document.UnplacedChars)
                             : std::string()) +
           (Document.LongLinesRule == LongLineRule::Cut ? "; обрезано: "_cp : "; перенесено: "_cp) +
           std::to_string(Document.LongLines);
}

namespace {

void Load(const std::string &name, const std::string &path, bool fromSpool) {
    Document.Encoding = TextEncoding::Cp866;
    Document.EncodingGuessed = false;
    Document.UnplacedChars = 0;
    Document.ControlChars = 0;
    Document.CutAtPageLimit = false;
    Document.LongLines = 0;
    Document.WidestLine = 0;
    Document.Language.clear();
    Document.IdeographLanguage.clear();
    struct stat st;
    int fd = fromSpool ? ReopenTextSpool(Document.Spool) : OpenText(path, st);
    if (fd >= 0 && fromSpool && fstat(fd, &st) != 0) st.st_mode = 0;
    if (fd < 0) {
        FileErrorBox("Не могу открыть файл"_cp, name, errno);
        DropSpool();
        return;
    }
    long fileSize = TextFileSize(st);
    // /dev/null is read as what it is, an empty text (no pages, as said);
    // any other device or a terminal is no text, and the user is told which.
    if (fileSize < 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) fileSize = 0;
    if (fileSize < 0) {
        const bool terminal = isatty(fd) == 1;
        TextFileIo.close(fd);
        FileErrorBox(terminal ? "Это терминал, а не файл текста"_cp
                              : "Это устройство, а не файл текста"_cp,
                     name);
        DropSpool();
        return;
    }
    if (!fromSpool) DropSpool();

    ShowWindowNoCursor(WaitWindow);
    WriteInWindow(CenterText("Читается файл "_cp + FileNameOnly(Document.DocumentName), 32), 2, 1,
                  WaitAttr);
    // Shown whole before the first read: a slow file must not leave the
    // last step of the window's explode on the screen while it waits.
    PresentNow();
    if (!fromSpool && S_ISFIFO(st.st_mode) && !WaitForWriter(fd, name)) {
        TextFileIo.close(fd);
        WaitWindow = HideTopWindow();
        FileErrorBox("Никто не пишет в канал"_cp, name);
        return;
    }

    static TextReader reader; // 90 KB of buffers: kept off the stack
    TextReaderInit(reader, fd, Options->encoding);
    if (!fromSpool && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        Document.FromPipe = true;
        Document.Spool = CreateTextSpool();
        if (Document.Spool < 0) Document.SpoolError = errno;
        TextReaderSpoolInto(reader, Document.Spool);
    }
    PageFill fill{CurrentPageGeometry().bodyLines, false, false, 0, 0, 0, 0, 0, 0};
    LineWrap wrap;
    LineWrapInit(wrap, Options->longLines, PutBodyLine, &fill, Options->stripAnsi, WrapWidth());
    long blocksSeen = -1;
    int shownCells = -1, sincePresent = 0;
    bool inLine = false, readFailed = false;
    Document.PageCount = 0;
    ClearPageBuffer(0);
    for (;;) {
        if (!inLine && (TextEnded(reader) || Document.PageCount >= MaxPages)) break;
        LinePart part;
        if (!ReadLinePart(reader, part)) {
            FileErrorBox("Не могу прочесть файл"_cp, name, reader.error);
            readFailed = true;
            break;
        }
        inLine = !part.lineEnds;
        if (!LineWrapFeed(wrap, part.text, part.n, part.form)) break;
        if (part.lineEnds && !LineWrapEnd(wrap)) break;

        // The bar follows the file bytes read, also inside one endless line;
        // each new block is a moment to notice a Ctrl-Break or a signal.
        const long bytesRead = TextBytesTaken(reader);
        const int cells = FilledCells(bytesRead, fileSize);
        if (cells != shownCells) {
            WriteInWindow(ProgressBar(bytesRead, fileSize), 3, 2, WaitAttr);
            shownCells = cells;
            PresentIfDue();
        }
        if (reader.rawTaken != blocksSeen) {
            blocksSeen = reader.rawTaken;
            KeyReady();
            CheckPendingStop();
        } else if (++sincePresent == 64) {
            sincePresent = 0;
            PresentIfDue();
        }
    }
    // The last page, short, once the text has ended.
    if (!readFailed && !fill.storeFailed && LineCursor > 1 && Document.PageCount < MaxPages)
        StoreFullPage(fill);
    Document.CutAtPageLimit =
        fill.atLimit || (Document.PageCount == MaxPages && !TextEnded(reader));
    Document.LongLines = wrap.longLines;
    if (reader.spoolError != 0 && Document.Spool >= 0) {
        ::close(Document.Spool);
        Document.Spool = -1;
        Document.SpoolError = reader.spoolError;
    }
    Document.LongLinesRule = Options->longLines;
    Document.WidestLine = static_cast<std::uint16_t>(fill.widest);
    Document.WrappedAt = static_cast<std::uint8_t>(WrapWidth());
    Document.Language = LanguageOf(fill);
    Document.IdeographLanguage = IdeographLanguageOf(fill);
    Document.Encoding = TextReaderEncoding(reader);
    Document.EncodingGuessed = TextReaderGuessed(reader);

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
