#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "base/halt.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/text_encoding.h"
#include "document/text_reader.h"
#include "document/varray.h"
#include "document_test_support.h"
#include "support/processes.h"
#include "support/sample_texts.h"
#include "tests/support/halt_catch.h"
#include "ui/backend.h"
#include "ui/dos/dos_names.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/screen.h"

namespace {

using Page = std::vector<std::string>;
using Pages = std::vector<Page>;

// Lines(1, 2) gives "L1", CR LF, "L2", CR LF: the last line is ended too, so no unfinished line
// follows it.
std::string Lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i)
        s += "L" + std::to_string(i) + "\r\n";
    return s;
}
// The same lines as Lines gives for these numbers, but without line ends, as a stored page should
// hold them.
Page Numbered(int from, int to) {
    Page p;
    for (int i = from; i <= to; ++i)
        p.push_back("L" + std::to_string(i));
    return p;
}

class PaginationTest : public InTempDir {
  protected:
    LoadOptions load; // as the command line would hand them to the loader
    void SetUp() override {
        InTempDir::SetUp();
        PrepareShell();
        Settings.NumberPages = 0; // the default head text holds the placeholder: no head line
        CreatePageStore();
        ErrorBoxSpy::Install();
        Document = LoadedText();
        UseLoadOptions(&load);
    }
    void TearDown() override {
        UseLoadOptions(nullptr);
        ErrorBoxSpy::Remove();
        UseDefaultTextFileIo();
        VArraySetFileOps(nullptr);
        DisposePageStore();
        InTempDir::TearDown();
    }
    static void Load(const std::string &bytes, const std::string &name = "text.txt") {
        WriteFile(name, bytes);
        LoadText(name);
    }
    // The body lines of every stored page, without the empty entries after
    // its last line.
    static Pages StoredPages() {
        Pages pages;
        for (int n = 1; n <= Document.PageCount; ++n) {
            EXPECT_TRUE(FetchPage(static_cast<std::int16_t>(n), 0, false));
            Page p;
            for (int s = 3; s <= 57; ++s)
                p.push_back(SlotText(0, s));
            while (!p.empty() && p.back().empty())
                p.pop_back();
            pages.push_back(p);
        }
        return pages;
    }
};

TEST_F(PaginationTest, InputFormatAndPageBreaks) {
    const std::string a300 = std::string(300, 'a');
    struct Case {
        const char *what;
        int lines; // LinesPerPage
        std::string text;
        Pages pages;
        LongLineRule rule = LongLineRule::Wrap;
    } cases[] = {
        {"54 lines", 53, Lines(1, 54), {Numbered(1, 53), Numbered(54, 54)}},
        {"106 lines: no third, empty page",
         53,
         Lines(1, 106),
         {Numbered(1, 53), Numbered(54, 106)}},
        {"no final CR LF", 53, "a\r\nb", {{"a", "b"}}},
        {"ends at a page boundary", 2, "a\r\nb\r\n", {{"a", "b"}}},
        {"a line holding only a form feed ends its page",
         53,
         "one\r\n\f\r\nthree\r\n",
         {{"one"}, {"three"}}},
        {"form feed at line start keeps the text on this page",
         53,
         "a\r\n\fbc\r\nd",
         {{"a", "bc"}, {"d"}}},
        {"only the first form feed goes", 53, "x\fy\fz\r\nnext", {{"xy?z"}, {"next"}}},
        {"form feed past column 100 is not seen",
         53,
         std::string(120, 'b') + "\f\r\nsame page",
         {{std::string(100, 'b'), "same page"}},
         LongLineRule::Cut},
        {"tabs every 8 columns",
         53,
         "\tA\r\nab\tc\r\n1234567\t8\r\n12345678\t9",
         {{"        A", "ab      c", "1234567 8", "12345678        9"}}},
        {"300 characters: first 100 kept, rest up to CR skipped",
         53,
         a300 + "\r\nnext",
         {{std::string(100, 'a'), "next"}},
         LongLineRule::Cut},
        {"a form feed after the 255th character is never read",
         53,
         std::string(260, 'c') + "\f\r\nsame page",
         {{std::string(100, 'c'), "same page"}},
         LongLineRule::Cut},
        {"lone LF and lone CR end lines too", 53, "a\nb\r\nc\rd\n", {{"a", "b", "c", "d"}}},
        {"CR CR LF: an empty line between", 53, "a\r\r\nb", {{"a", "", "b"}}},
        {"LF CR: two ends", 53, "a\n\rb", {{"a", "", "b"}}},
        {"LF LF: an empty line", 53, "a\n\nb\n", {{"a", "", "b"}}},
        {"Ctrl-Z ends the text inside a line", 53, "a\r\nb\x1Azzz\r\nmore", {{"a", "b"}}},
        {"Ctrl-Z right after a line end", 53, "a\r\n\x1A\r\nmore", {{"a"}}},
        {"other control bytes print as '?': a printer would obey them",
         53,
         std::string("\x01\x07\x1B\x00z\x7F", 6) + "\r\n",
         {{"????z?"}}},
        {"Cyrillic CP866 as it is", 53, "Привет\tмир"_cp, {{"Привет  мир"_cp}}},
        {"one line a page", 1, "a\r\nb\r\nc", {{"a"}, {"b"}, {"c"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Settings.LinesPerPage = static_cast<std::uint8_t>(c.lines);
        load.longLines = c.rule;
        Load(c.text);
        EXPECT_FALSE(Document.NoTextLoaded);
        EXPECT_EQ(Document.PageCount, c.pages.size());
        EXPECT_EQ(StoredPages(), c.pages);
        EXPECT_TRUE(ErrorBoxSpy::messages.empty());
        EXPECT_EQ(ShownWindowCount(), 0) << "the wait window is gone";
    }
}

TEST_F(PaginationTest, LongLinesWrapIntoPagesAndAreCounted) {
    // CP866, CR LF, a tab, an indented paragraph and a form feed in a long line.
    const std::string para = "\t" + std::string(95, 'a') + " " + std::string(50, 'b');
    const std::string text =
        "short\r\n" + para + "\r\n  " + std::string(98, 'c') + " d\f e\r\nlast";
    Settings.LinesPerPage = 3;
    Load(text);
    EXPECT_EQ(StoredPages(),
              (Pages{{"short", std::string(8, ' ') + std::string(95, 'a').substr(0, 92),
                      std::string(3, 'a') + " " + std::string(50, 'b')},
                     {"  " + std::string(98, 'c'), "d e"},
                     {"last"}}));
    EXPECT_EQ(Document.LongLines, 2u);
    EXPECT_EQ(LongLinesNote(), "Перенесено длинных строк: 2"_cp);

    load.longLines = LongLineRule::Cut;
    Load(text);
    EXPECT_EQ(StoredPages(), (Pages{{"short", std::string(8, ' ') + std::string(92, 'a'),
                                     "  " + std::string(98, 'c')},
                                    {"last"}}));
    EXPECT_EQ(LongLinesNote(), "Обрезано длинных строк: 2"_cp);
    EXPECT_EQ(LoadNotes(), LongLinesNote()) << "a CP866 text has no conversion note";

    // A text whose lines fit has no note.
    Load("a\r\nb\r\n");
    EXPECT_EQ(LongLinesNote(), "");
}

TEST_F(PaginationTest, OneEndlessLineFillsTheStoreAndStops) {
    Settings.LinesPerPage = 1;
    // At 100 characters a line and one line a page, 90000 characters fill all 900 pages. The 30
    // left over show that there was more text, and the line after them must not come in.
    Load(std::string(MaxPages * 100 + 30, 'x') + "\r\nnever read\r\n");
    EXPECT_EQ(Document.PageCount, MaxPages);
    EXPECT_TRUE(Document.CutAtPageLimit);
    ASSERT_TRUE(FetchPage(MaxPages, 0, false));
    EXPECT_EQ(SlotText(0, 3), std::string(100, 'x'));
    EXPECT_EQ(ErrorBoxSpy::messages,
              std::vector<std::string>{"Загружены только первые 900 страниц"});
}

TEST_F(PaginationTest, ACrLfSplitByTheBlocksIsOneLineEnd) {
    // With one byte less than a block before it, CR is the last byte of the first block and LF the
    // first of the next. Taken separately, they would give an empty line.
    std::string text(TextBufferSize - 1, 'p');
    text += "\r\nq\r\n";
    Load(text);
    Page lines;
    // The lines are put together across pages, because the page breaks do not matter here.
    for (const Page &p : StoredPages())
        lines.insert(lines.end(), p.begin(), p.end());
    ASSERT_EQ(lines.size(), 83u) << "82 pieces of p, then q, no empty line";
    // The block of 8192 bytes holds 8191 letters: 81 full lines of 100, and 91 letters in the
    // 82nd.
    EXPECT_EQ(lines[81], std::string(91, 'p'));
    EXPECT_EQ(lines[82], "q");
}

// The 120-line sample as it is stored, 53, 53 and 14 lines, each page
// without the empty lines at its end, as StoredPages gives them.
Pages SamplePages(SampleFeatures f, int perPage) {
    // Builds the expected pages from the sample by itself, with its own tab expansion, so that the
    // loader is not checked against its own work.
    Pages pages;
    for (int k = 1; k <= 120; ++k) {
        if ((k - 1) % perPage == 0) pages.emplace_back();
        // A tab adds 8 - size % 8 spaces: 5 after three characters, 8 after eight. In CP866 one
        // byte is one character, so the size is the column.
        std::string line = SampleLineCp866(k, f), expanded;
        for (char c : line)
            c == '\t' ? expanded.append(8 - expanded.size() % 8, ' ') : expanded.append(1, c);
        pages.back().push_back(expanded);
    }
    for (Page &p : pages)
        while (!p.empty() && p.back().empty())
            p.pop_back();
    return pages;
}

TEST_F(PaginationTest, TextsInEveryEncodingAndLineEndGiveTheSamePages) {
    // Not every encoding has room for every character of the sample, for example CP1251 has no box
    // characters. Those rows use a reduced sample and compare with pages made from the same one.
    const SampleFeatures all, noBoxes{true, false}, plain{false, true};
    struct Case {
        const char *what;
        std::string bytes;
        SampleFeatures f;
        TextEncoding read; // as the loader tells it
    } cases[] = {
        {"CP866 CR LF", SampleCp866CrLf(), all, TextEncoding::Cp866},
        {"UTF-8 LF", SampleUtf8(), all, TextEncoding::Utf8},
        {"UTF-8 with a mark, CR LF", "\xEF\xBB\xBF" + SampleUtf8(all, "\r\n"), all,
         TextEncoding::Utf8},
        {"UTF-8 CR", SampleUtf8(all, "\r"), all, TextEncoding::Utf8},
        {"UTF-16LE with a mark", Recode(SampleUtf8(), "UTF-16"), all, TextEncoding::Utf16Le},
        {"UTF-16BE with a mark", "\xFE\xFF" + Recode(SampleUtf8(), "UTF-16BE"), all,
         TextEncoding::Utf16Be},
        {"CP866 LF", SampleCp866CrLf(all, "\n"), all, TextEncoding::Cp866},
        {"CP1251", Recode(SampleUtf8(noBoxes), "CP1251"), noBoxes, TextEncoding::Cp1251},
        {"KOI8-R", Recode(SampleUtf8(plain), "KOI8-R"), plain, TextEncoding::Koi8r},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.bytes);
        EXPECT_EQ(Document.PageCount, 3);
        EXPECT_EQ(StoredPages(), SamplePages(c.f, 53));
        // The std::string on one side makes this a comparison of the label texts, not of two
        // pointers.
        EXPECT_EQ(EncodingLabel(Document.Encoding), std::string(EncodingLabel(c.read)));
        // Together with the equal pages this shows that no character of the sample was replaced on
        // the way.
        EXPECT_EQ(Document.UnplacedChars, 0u);
        EXPECT_TRUE(ErrorBoxSpy::messages.empty());
    }
}

TEST_F(PaginationTest, EncodingIsToldByTheFirstBlockThatIsNotAscii) {
    // 20 KB of English before the first Russian word: still UTF-8, every character right.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "An English line of the preface, number " + std::to_string(i) + "\n";
    text += "Ёлка — №1\n";
    Settings.LinesPerPage = 53;
    Load(text);
    EXPECT_EQ(Document.Encoding, TextEncoding::Utf8);
    ASSERT_TRUE(FetchPage(8, 0, false));
    EXPECT_EQ(SlotText(0, 3 + 400 - 7 * 53), "Ёлка - №1"_cp);

    // Asked for, an encoding is taken as it is: these UTF-8 bytes read as CP1251.
    load.encoding = TextEncoding::Cp1251;
    Load("\xD0\x81\xC2\xBB\r\n");
    EXPECT_EQ(Document.Encoding, TextEncoding::Cp1251);
    EXPECT_EQ(StoredPages(), Pages{{"\x90\x3F\x82\x22"}}); // Р, no place, В, »
    EXPECT_EQ(Document.UnplacedChars, 1u);
    EXPECT_EQ(ConversionNote(), "Из CP1251; без места в CP866: 1"_cp);
}

// A pipe may hand the text over a few bytes at a time, cutting the one
// character that tells the encoding.
std::size_t ReadPiece = 0;
// Gives at most ReadPiece bytes a call. With 0 each read would look like the end of the file, so
// the piece must be set before this is installed.
ssize_t ReadInPieces(int fd, void *buf, std::size_t n) {
    return ::read(fd, buf, n < ReadPiece ? n : ReadPiece);
}

TEST_F(PaginationTest, ACharacterCutByTheReadsStillTellsTheEncoding) {
    struct Case {
        std::string text;
        // 7 ends the first read after "Hello " and the first half of the next letter. 1 cuts the
        // byte order marks too, so the loader must gather bytes before it decides.
        std::size_t piece;
        TextEncoding encoding;
        std::string line;
    } cases[] = {
        {"Hello \xD0\x9F\xD1\x80\xD0\xB8\n", 7, TextEncoding::Utf8, "Hello При"_cp},
        {"\xEF\xBB\xBF\xD0\x81\xD0\xBB\n", 1, TextEncoding::Utf8, "Ёл"_cp},
        {std::string("\xFF\xFEx\x00\n\x00", 6), 1, TextEncoding::Utf16Le, "x"},
        {"\xC9\xCD\xCD\xCD\xCD\xBB \x8F\xE0\xA8\n", 1, TextEncoding::Cp866,
         "\xC9\xCD\xCD\xCD\xCD\xBB \x8F\xE0\xA8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ReadPiece = c.piece;
        TextFileIo.read = ReadInPieces;
        Load(c.text);
        EXPECT_EQ(Document.Encoding, c.encoding);
        EXPECT_EQ(StoredPages(), Pages{{c.line}});
    }
}

TEST_F(PaginationTest, ReloadCutsTheTextAgainOrLosesItWithItsFile) {
    // If the sample fitted into one block, the reload below would pass without joining any
    // character across blocks.
    ASSERT_GT(SampleUtf8().size(), TextBufferSize) << "characters are cut by blocks";
    Load(SampleUtf8(), "book.txt");
    ASSERT_EQ(Document.PageCount, 3);
    const std::string name = Document.DocumentName;
    // 120 lines at 40 a page are three pages again, so the content has to be compared and not the
    // count.
    Settings.LinesPerPage = 40;
    ReloadText();
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.DocumentName, name);
    EXPECT_EQ(StoredPages(), SamplePages({}, 40)) << "every line once, 40 to a page";

    // From another directory the same file is read.
    std::filesystem::create_directory("elsewhere");
    // The name given was relative. A reload that used it as it stands would look in the new
    // directory and not find the file.
    std::filesystem::current_path("elsewhere");
    Settings.LinesPerPage = 53;
    ReloadText();
    EXPECT_EQ(StoredPages(), SamplePages({}, 53));
    // Back again, so that the next step removes the right book.txt.
    std::filesystem::current_path("..");

    std::filesystem::remove("book.txt");
    ReloadText();
    // A reload without its file gives up the old text: the pages in the store were cut for another
    // page length.
    EXPECT_TRUE(Document.NoTextLoaded);
    EXPECT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Не могу открыть файл"});
}

TEST_F(PaginationTest, EmptyTextIsLoadedWithNoPages) {
    for (const char *text : {"", "\x1A", "\x1Arest\r\n"}) {
        // A count left from before must be overwritten with 0. An empty text counts as loaded, so
        // NoTextLoaded cannot tell it from a full one.
        Document.PageCount = 7;
        Load(text);
        EXPECT_FALSE(Document.NoTextLoaded);
        EXPECT_EQ(Document.PageCount, 0);
    }
    EXPECT_TRUE(ErrorBoxSpy::messages.empty());
}

TEST_F(PaginationTest, ReadingStopsAfterPage900AndSaysSo) {
    Settings.LinesPerPage = 1;
    // Five pages too many at one line a page.
    Load(Lines(1, 905));
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.PageCount, 900);
    ASSERT_TRUE(FetchPage(900, 0, false));
    EXPECT_EQ(SlotText(0, 3), "L900");
    EXPECT_TRUE(Document.CutAtPageLimit);
    // ASSERT, because the next line takes element 0 of a list that runs alongside the messages.
    ASSERT_EQ(ErrorBoxSpy::messages,
              std::vector<std::string>{"Загружены только первые 900 страниц"});
    EXPECT_FALSE(ErrorBoxSpy::waitShown[0]) << "told after the wait window is gone";

    // Exactly 900 pages is the whole text.
    ErrorBoxSpy::messages.clear();
    // The limit must be reported when more text follows, not when the store has just become full.
    Load(Lines(1, 900));
    EXPECT_EQ(Document.PageCount, 900);
    EXPECT_FALSE(Document.CutAtPageLimit);
    EXPECT_TRUE(ErrorBoxSpy::messages.empty());
}

// Fault injection for the text file: the n-th read fails, or every close.
int ReadCalls, FailReadAt;
std::size_t ReadCap; // the most one read gives, as a pipe gives what it holds
// The calls count from 1, so FailReadAt = 2 fails the second read and 0 fails none. Both ReadCalls
// and ReadCap must be set before a load; a cap of 0 would read as the end of the file.
ssize_t FailingRead(int fd, void *b, std::size_t n) {
    if (++ReadCalls == FailReadAt) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, b, n < ReadCap ? n : ReadCap);
}
// The descriptor is really closed before the failure is reported, so the test leaks none.
int FailingClose(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}

TEST_F(PaginationTest, ReadErrorPartWayKeepsTheCompletedPages) {
    // 53-line pages of 9-byte lines are 477 bytes; the second read fails
    // while a page is being built: after the 64 KB the encoding is told
    // from, or within them when the reads come in 8192-byte pieces.
    struct Case {
        std::size_t cap, before; // bytes read before the failure
    } cases[] = {{1u << 20, EncodingSampleSize}, {8192, 8192}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cap);
        // Installed again for each case, so that the list holds just this load's message.
        ErrorBoxSpy::Install();
        ReadCalls = 0;
        FailReadAt = 2;
        ReadCap = c.cap;
        TextFileIo.read = FailingRead;
        Load(Lines(100000, 109999));
        ASSERT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Не могу прочесть файл"});
        EXPECT_TRUE(ErrorBoxSpy::waitShown[0]) << "shown while the wait window is up";
        EXPECT_EQ(ShownWindowCount(), 0);
        EXPECT_FALSE(Document.NoTextLoaded);
        // Whole pages before the failure: 65536 / 477 gives 137, 8192 / 477 gives 17. The page
        // begun after them is dropped.
        const int complete = static_cast<int>(c.before / (53 * 9));
        EXPECT_EQ(Document.PageCount, complete);
        Pages pages = StoredPages();
        // With 17 pages the last one runs from 100848 to 100900, so the lines kept are full and in
        // place.
        EXPECT_EQ(pages.back(), Numbered(100000 + (complete - 1) * 53, 100000 + complete * 53 - 1));
    }
}

// A full disk, as the store would meet it in its temporary file.
ssize_t NoRoom(int, const void *, size_t, off_t) {
    errno = ENOSPC;
    return -1;
}

int StoreWrites;
// Lets two writes through and fails all later ones, so a second attempt would not succeed either.
// StoreWrites must be 0 at the start.
ssize_t ThirdWriteFails(int fd, const void *b, size_t n, off_t o) {
    return ++StoreWrites > 2 ? NoRoom(fd, b, n, o) : ::pwrite(fd, b, n, o);
}

TEST_F(PaginationTest, StoreFailureKeepsThePagesStoredBefore) {
    StoreWrites = 0;
    // A copy of the real operations with the write replaced. It is a local, so it is taken out
    // again right after the load.
    VArrayFileOps ops = VArrayRealFileOps();
    ops.pwrite = ThirdWriteFails;
    VArraySetFileOps(&ops);
    Settings.LinesPerPage = 10;
    // 45 lines at 10 a page would be five pages; the third fails to be stored, and the load keeps
    // the first two.
    Load(Lines(1, 45));
    VArraySetFileOps(nullptr);
    ASSERT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Ошибка записи во временный файл"});
    EXPECT_TRUE(ErrorBoxSpy::waitShown[0]);
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.PageCount, 2);
    EXPECT_EQ(StoredPages(), (Pages{Numbered(1, 10), Numbered(11, 20)}));
}

// The Unicode form of every page is stored beside its CP866 one and fetched
// with it into either side: lines that are their CP866 form's, lines whose
// characters CP866 lacks, lines of many bytes that fill more than one of the
// store's records a page; again after a new page length; and a page whose
// Unicode lines cannot be written is not stored.
TEST_F(PaginationTest, EveryPageKeepsItsUnicodeForm) {
    std::vector<std::string> lines;
    std::string text;
    unsigned long noPlace = 0;
    for (int i = 0; i < 130; ++i) {
        std::string line;
        switch (i % 4) {
        case 0:
            line = "Строка " + std::to_string(i);
            break;
        case 1:
            line = "Γραμμή " + std::to_string(i) + " «ελληνικά»";
            noPlace += 14;
            break;
        case 2:
            for (int k = 0; k < 50; ++k)
                line += "表";
            noPlace += 50;
            break;
        default:
            for (int k = 0; k < 100; ++k)
                line += "e\u0301";
        }
        lines.push_back(line);
        text += line + "\n";
    }
    auto check = [&](int perPage) {
        for (int p = 1; p <= Document.PageCount; ++p) {
            const int side = p & 1;
            ASSERT_TRUE(FetchPage(static_cast<std::int16_t>(p), side, false));
            for (int k = 0; k < perPage; ++k) {
                const std::size_t n = static_cast<std::size_t>((p - 1) * perPage + k);
                EXPECT_EQ(UnicodeSlot(side, k + 3), n < lines.size() ? lines[n] : "")
                    << "page " << p << " line " << k + 1;
            }
        }
    };
    Load(text);
    ASSERT_EQ(Document.PageCount, 3);
    EXPECT_EQ(Document.UnplacedChars, noPlace);
    check(53);
    Settings.LinesPerPage = 20;
    ReloadText();
    ASSERT_EQ(Document.PageCount, 7);
    check(20);
    EXPECT_EQ(StoredQuestionMarks(1).noPlace, 5 * 14 + 5 * 50);

    // Past the CP866 records, the store's writes fail.
    VArrayFileOps ops = VArrayRealFileOps();
    ops.pwrite = [](int fd, const void *b, size_t n, off_t o) {
        return o >= static_cast<off_t>(MaxPages * sizeof(PageRecord)) ? NoRoom(fd, b, n, o)
                                                                      : ::pwrite(fd, b, n, o);
    };
    VArraySetFileOps(&ops);
    Load(text);
    VArraySetFileOps(nullptr);
    EXPECT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Ошибка записи во временный файл"});
    EXPECT_EQ(Document.PageCount, 0);
}

TEST_F(PaginationTest, FailuresBeforeReadingLeaveNoText) {
    Load(Lines(1, 60));
    ASSERT_EQ(Document.PageCount, 2);
    mkfifo("fifo", 0600);
    std::filesystem::create_directory("folder");
    struct Case {
        const char *name, *message;
    } cases[] = {
        {"missing.txt", "Не могу открыть файл"},
        {"folder", "Не могу открыть файл"},
        {"/dev/zero", "Это устройство, а не файл текста"}, // a device is no text with a size
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorBoxSpy::Install();
        Document.NoTextLoaded = false;
        LoadText(c.name);
        ASSERT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(ErrorBoxSpy::waitShown[0]);
        EXPECT_TRUE(Document.NoTextLoaded);
        EXPECT_EQ(Document.PageCount, 2) << "unchanged";
        EXPECT_EQ(FileNameOnly(Document.DocumentName), UpperCase(FileNameOnly(c.name)))
            << "the new name is kept";
        EXPECT_EQ(ShownWindowCount(), 0);
    }
}

TEST_F(PaginationTest, CloseFailureLeavesNoText) {
    TextFileIo.close = FailingClose;
    // All three lines are read before the close fails; even so the text does not count as loaded.
    Load(Lines(1, 3));
    EXPECT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Не могу закрыть файл"});
    EXPECT_FALSE(ErrorBoxSpy::waitShown[0]);
    EXPECT_TRUE(Document.NoTextLoaded);
}

// The encoding is told from the text, not from how the reads cut it: a pipe
// that gives a byte or two at a time loads as the file does, and so does a
// text whose first 64 KB are ASCII, told by the 64 KB after them.
TEST_F(PaginationTest, TheEncodingIsToldAlikeWhateverTheReadsDeliver) {
    const std::string prose = "Привет! Как дела? Всё хорошо, спасибо.\r\n"
                              "Завтра едем на дачу - \"если погода позволит\".\r\n"
                              "Письмо N5 отправлено вчера вечером.\r\n";
    // More than the 65536 bytes of the first sample, so that sample is pure ASCII and leaves the
    // encoding open.
    const std::string ascii(70000, 'a');
    struct Case {
        const char *what;
        std::string bytes;
        TextEncoding want;
    } cases[] = {
        {"KOI8-R", Recode(prose, "KOI8-R"), TextEncoding::Koi8r},
        {"CP1251", Recode(prose, "CP1251"), TextEncoding::Cp1251},
        {"UTF-8 with a Latin-1 letter", "Caf\xE9\r\n" + prose, TextEncoding::Utf8},
        {"UTF-16LE without a mark", Recode(prose, "UTF-16LE"), TextEncoding::Utf16Le},
        {"KOI8-R after 64 KB of ASCII", ascii + "\r\n" + Recode(prose, "KOI8-R"),
         TextEncoding::Koi8r},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        Pages whole;
        // The first cap is larger than any of these texts and sets the result. The caps of 1 and 2
        // cut every character of more than one byte, and the UTF-16 pairs too.
        for (std::size_t cap : {std::size_t(1) << 20, std::size_t(1), std::size_t(2)}) {
            SCOPED_TRACE(cap);
            ReadCalls = 0;
            // No read fails here; FailingRead serves just to limit the size of each read.
            FailReadAt = 0;
            ReadCap = cap;
            TextFileIo.read = FailingRead;
            Load(c.bytes);
            EXPECT_EQ(EncodingLabel(Document.Encoding), std::string(EncodingLabel(c.want)));
            // The first pass stores its pages, and the later ones are compared with them.
            if (whole.empty())
                whole = StoredPages();
            else
                EXPECT_EQ(StoredPages(), whole);
        }
        const std::string first = Utf8ToCp866("Привет! Как дела? Всё хорошо, спасибо.");
        // Equal pages could all be wrong in the same way, so one line is also looked for in
        // readable form. It is on the last page even after the 70000 letters, which wrap into 700
        // lines.
        EXPECT_NE(std::find(whole.back().begin(), whole.back().end(), first), whole.back().end());
    }
    EXPECT_TRUE(ErrorBoxSpy::messages.empty());
}

// A letter and the mark that makes it another (и and U+0306: й) stay one
// letter however the reads cut them: the mark just past a whole block, past
// the 64 KB the encoding is told from, and read a byte at a time.
TEST_F(PaginationTest, ALetterAndItsMarkAreOneLetterWhereverTheReadsCutThem) {
    constexpr std::size_t MarkAt = 90112; // eleven blocks of 8 KB
    for (const char *encoding : {"UTF-8", "UTF-16LE"}) {
        SCOPED_TRACE(encoding);
        const bool wide = std::string(encoding) != "UTF-8";
        const std::string letter = Recode("и", encoding), mark = Recode("\u0306", encoding);
        const std::string line = std::string(79, 'a') + "\n";
        std::string bytes = wide ? Recode("\uFEFF", encoding) : "";
        const std::string wideLine = Recode(line, encoding);
        while (bytes.size() + wideLine.size() + letter.size() <= MarkAt)
            bytes += wideLine;
        while (bytes.size() + letter.size() < MarkAt)
            bytes += Recode("b", encoding);
        bytes += letter;
        ASSERT_EQ(bytes.size(), MarkAt);
        bytes += mark + Recode("\u0308x\n", encoding); // a second mark that changes nothing
        for (std::size_t cap : {std::size_t(1) << 20, std::size_t(1)}) {
            SCOPED_TRACE(cap);
            ReadCalls = 0;
            FailReadAt = 0;
            ReadCap = cap;
            TextFileIo.read = FailingRead;
            Load(bytes);
            const Pages pages = StoredPages();
            ASSERT_FALSE(pages.empty());
            EXPECT_EQ(pages.back().back().substr(pages.back().back().size() - 2),
                      Utf8ToCp866("йx"));
            EXPECT_EQ(Document.UnplacedChars, 0u);
        }
    }
}

// The characters without a place are counted in what was loaded, wherever
// the reads ended when the page limit stopped them.
TEST_F(PaginationTest, TheUnplacedCountAtThePageLimitIsTheSameHoweverTheTextArrives) {
    Settings.LinesPerPage = 1;
    std::string text;
    for (int i = 1; i <= 905; ++i)
        text += "漢 L" + std::to_string(i) + "\n";
    for (std::size_t cap : {std::size_t(1) << 20, std::size_t(1), std::size_t(5)}) {
        SCOPED_TRACE(cap);
        ReadCalls = 0;
        FailReadAt = 0;
        ReadCap = cap;
        TextFileIo.read = FailingRead;
        Load(text);
        EXPECT_TRUE(Document.CutAtPageLimit);
        EXPECT_EQ(Document.UnplacedChars, 900u);
    }
}

TEST_F(PaginationTest, PipesLoadAndAFifoWaitsForItsWriter) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string text = Lines(1, 60);
    ASSERT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(p[1]);
    LoadText("/dev/fd/" + std::to_string(p[0])); // what /dev/stdin is for a pipe
    close(p[0]);
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.PageCount, 2);
    // The pipe is empty now; a new page length reads what came through it.
    Settings.LinesPerPage = 25;
    ReloadText();
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(StoredPages(), (Pages{Numbered(1, 25), Numbered(26, 50), Numbered(51, 60)}));
    EXPECT_TRUE(ErrorBoxSpy::messages.empty());
    Settings.LinesPerPage = 53;

    // A named pipe whose writer comes later is read once it comes.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        // It comes once the load waits at the pipe.
        WaitAsleep(getppid());
        const int fd = open("fifo", O_WRONLY);
        const std::string lines = Lines(1, 60);
        _exit(fd >= 0 && write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size())
                  ? 0
                  : 1);
    }
    LoadText("fifo");
    int status = -1;
    waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.PageCount, 2);
    EXPECT_TRUE(ErrorBoxSpy::messages.empty());

    // One whose writer never comes waits until Esc gives it up, and says so.
    HeadlessPushKey(Key::Esc);
    LoadText("fifo");
    EXPECT_TRUE(Document.NoTextLoaded);
    EXPECT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Никто не пишет в канал"});
}

TEST_F(PaginationTest, APipeThatCouldNotBeKeptIsNotReadAgainAsEmpty) {
    const char *tmp = std::getenv("TMPDIR");
    // Copied, because setenv may make the pointer from getenv invalid.
    const std::string saved = tmp ? tmp : "";
    // A directory that does not exist, so no temporary copy of the pipe's text can be made.
    setenv("TMPDIR", (dir_ / "no such folder").c_str(), 1);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const std::string text = Lines(1, 10);
    ASSERT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(p[1]);
    LoadText("/dev/fd/" + std::to_string(p[0]));
    close(p[0]);
    // Restored before the checks. A variable that was not set is removed again, since an empty one
    // is not the same as none.
    if (tmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(Document.PageCount, 1) << "the text itself loads";
    // The pipe has been read out and nothing was kept, so the reload has to report an error;
    // reading the pipe again would give an empty text.
    ReloadText();
    EXPECT_TRUE(Document.NoTextLoaded);
    EXPECT_EQ(ErrorBoxSpy::messages, std::vector<std::string>{"Не могу прочесть файл"});
}

TEST_F(PaginationTest, NamesAreKeptInDosFormAndOpenTheFileTheUserNamed) {
    std::filesystem::create_directory("docs");
    std::filesystem::create_directory("папка с пробелами");
    struct Case {
        std::string path, text;
    } cases[] = {
        {"docs/text.txt", "one\r\n"},
        {"папка с пробелами/длинное имя файла.txt", "two\r\n"},
        {"docs/A Very Long Name.text", "three\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Load(c.text, c.path);
        EXPECT_FALSE(Document.NoTextLoaded);
        ASSERT_EQ(Document.PageCount, 1);
        // The two bytes taken off are CR LF. The text differs from file to file, so it proves that
        // the right one was opened.
        EXPECT_EQ(StoredPages()[0][0], c.text.substr(0, c.text.size() - 2));
        const std::string &dn = Document.DocumentName;
        EXPECT_LE(dn.size(), 80u);
        EXPECT_EQ(dn, UpperCase(dn));
        // 8 characters, a dot and 3 more.
        EXPECT_LE(FileNameOnly(dn).size(), 12u);
    }
    // Looks at the last file of the table, whose own name has spaces.
    EXPECT_EQ(FileNameOnly(Document.DocumentName).find(' '), std::string::npos);
    Load("x", "docs/text.txt");
    // A name that already has the short form is just put in capitals.
    EXPECT_EQ(FileNameOnly(Document.DocumentName), "TEXT.TXT");
}

TEST_F(PaginationTest, DeepFileOpensAlthoughItsShownNameIsCut) {
    // The file list hands over the full DOS name; in a deep directory it is
    // longer than the 80 characters that DocumentName keeps, and the file
    // opened must still be the one chosen, not what the cut name would be.
    std::string dir = "chapters";
    // With "chapters" and the file name these seven folders make 80 characters, and the path of
    // the temporary directory comes on top.
    for (const char *part :
         {"aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd", "eeeeeeee", "ffffffff", "gggggggg"})
        dir += std::string("/") + part;
    std::filesystem::create_directories(dir);
    WriteFile(dir + "/text.txt", "deep\r\n");
    const std::string dosName = ShortPathName(dir + "/text.txt");
    // Checks the premise: with a shorter name nothing would be cut and the test would prove
    // nothing.
    ASSERT_GT(dosName.size(), 80u);

    LoadText(dosName);
    // gtest evaluates the streamed part just on failure, when the list is not empty, so taking
    // element 0 is in order here.
    EXPECT_TRUE(ErrorBoxSpy::messages.empty()) << ErrorBoxSpy::messages[0];
    EXPECT_FALSE(Document.NoTextLoaded);
    EXPECT_EQ(Document.DocumentName, dosName.substr(0, 80));
    ASSERT_EQ(Document.PageCount, 1);
    EXPECT_EQ(StoredPages()[0][0], "deep");
}

// Looks at the screen when the loader asks for the file's bytes after the
// 64 KB the encoding is told from.
struct WaitScreen {
    static inline std::string title, name, bar;
    static inline std::uint8_t nameAttr, barAttr;
    static inline int calls;
    static ssize_t Read(int fd, void *b, std::size_t n) {
        // Taken at the second read alone: by then the first 64 KB are worked through and the bar
        // has moved, and later reads do not overwrite what was noted.
        if (++calls == 2) {
            title = ScreenRowUtf8(12, 23, 56);
            name = ScreenRowUtf8(14, 24, 55);
            nameAttr = AttrAt(24, 14);
            bar = ScreenTextCp866(15, 25, 54);
            barAttr = AttrAt(25, 15);
        }
        return ::read(fd, b, n);
    }
};

TEST_F(PaginationTest, WaitWindowShowsTheNameAndTheProgress) {
    // Must be 0, or the second read would not be the one that is noted.
    WaitScreen::calls = 0;
    TextFileIo.read = WaitScreen::Read;
    Load(Lines(100000, 109999), "report.txt"); // 90 KB
    EXPECT_NE(WaitScreen::title.find(" Подождите "), std::string::npos);
    // 24 characters in a field of 32, with 4 spaces on each side.
    EXPECT_EQ(WaitScreen::name, "    Читается файл REPORT.TXT    ");
    EXPECT_EQ(WaitScreen::nameAttr, 0x2F);
    EXPECT_EQ(WaitScreen::barAttr, 0x2F);
    // The whole lines of 65536 bytes of 90000 read: 21 of 30 cells.
    EXPECT_EQ(WaitScreen::bar, ProgressBar(65529, 90000));
    // 65529 is 7281 whole lines of 9 bytes. 30 * 65529 / 90000 is 21.8, which is rounded down to
    // 21 filled cells.
    EXPECT_EQ(WaitScreen::bar, std::string(21, '\xDB') + std::string(9, '\xB0'));
    // 10000 lines at 53 a page: 188 full pages and one with the remaining 36.
    EXPECT_EQ(Document.PageCount, 189);
}

// The screen as last presented, under a clock that never lets a paced
// present fall due: what the user sees while the first read waits on a
// slow file (a pipe, a network disk).
struct PresentedScreen {
    static inline const Backend *real;
    // nameRow changes at each present, while atFirstRead keeps its value from the moment of the
    // first read.
    static inline std::string nameRow, atFirstRead;
    static inline int reads;
    // Notes the row when it really goes out to the user, not when it is written into the screen
    // memory, and then lets the real backend do its work.
    static void Present() {
        nameRow = ScreenRowUtf8(14, 24, 55);
        real->present();
    }
    // Time stands still, so a present that waits for some milliseconds to pass does not come; one
    // that the loader asks for directly does.
    static std::uint64_t Now() { return 0; }
    static ssize_t Read(int fd, void *b, std::size_t n) {
        if (++reads == 1) atFirstRead = nameRow;
        return ::read(fd, b, n);
    }
};

TEST_F(PaginationTest, WaitWindowIsOnTheScreenBeforeTheFirstRead) {
    PresentedScreen::real = ActiveBackend;
    PresentedScreen::reads = 0;
    // A copy with two functions exchanged; the rest still goes to the backend in use.
    Backend paced = *ActiveBackend;
    paced.present = PresentedScreen::Present;
    paced.nowMs = PresentedScreen::Now;
    UseBackend(&paced);
    TextFileIo.read = PresentedScreen::Read;
    Load(Lines(1, 10), "slow.txt");
    // paced is a local, so the real backend must be back before the test ends.
    UseBackend(PresentedScreen::real);
    EXPECT_EQ(PresentedScreen::atFirstRead, "     Читается файл SLOW.TXT     ");
}

// A pipe whose writer stops writing without closing it keeps the load
// waiting; a signal to end the program must still end it then.
int StalledWriter = -1;
// Serves both as the handler of the alarm and as the usual clean-up. Setting -1 keeps the second
// call from closing a descriptor that may belong to something else by then.
void CloseStalledWriter(int) {
    // The way out of the wait when nothing else ends it: the pipe's end.
    if (StalledWriter >= 0) close(StalledWriter);
    StalledWriter = -1;
}
// Raises the signal at a moment when the loader is surely waiting, for it looks at the keys then.
// false means that no key was pressed, so the wait itself goes on.
bool TerminateWhenKeysAreLookedAt(std::uint16_t &, int) {
    SignalTerminate(128 + SIGTERM);
    return false;
}

TEST_F(PaginationTest, StalledPipeStillEndsOnASignal) {
    ASSERT_EQ(mkfifo("stalled", 0600), 0);
    // Opened for reading and writing, the FIFO does not wait for a partner, and it keeps a writer
    // for as long as the descriptor lives.
    StalledWriter = open("stalled", O_RDWR | O_CLOEXEC); // a writer that never closes
    ASSERT_GE(StalledWriter, 0);
    const std::string start = Lines(1, 10);
    // Some text comes first, so the loader stalls in the middle of a text and does not take the
    // FIFO for an empty one.
    ASSERT_EQ(write(StalledWriter, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    const Backend *real = ActiveBackend;
    Backend watching = *real;
    watching.pollKey = TerminateWhenKeysAreLookedAt;
    UseBackend(&watching);
    struct sigaction safety {
    }, old{};
    safety.sa_handler = CloseStalledWriter;
    sigaction(SIGALRM, &safety, &old);
    // If the signal were not acted on, the load would wait for good. After three seconds the alarm
    // closes the writer, the load ends normally, code stays 0 and the test fails instead of
    // hanging.
    alarm(3);

    int code = 0;
    // Under test the halt arrives as an exception, which carries the exit code.
    try {
        LoadText("stalled");
    } catch (const HaltCalled &h) {
        code = h.code;
    }
    // The alarm is cancelled before the old handler returns; a late one would otherwise meet the
    // default action and end the test program.
    alarm(0);
    sigaction(SIGALRM, &old, nullptr);
    UseBackend(real);
    CloseStalledWriter(0);
    ExitCode = 0;
    // The exception left the load half-way with its window still up, and later tests count the
    // windows shown.
    if (WindowIsShown(WaitWindow)) WaitWindow = HideTopWindow();
    EXPECT_EQ(code, 128 + SIGTERM);
}

// Inside one line with no end the bar follows the bytes read, and a signal
// to end the program is acted on at the next block.
struct EndlessLine {
    // reads counts the calls, and signalAt names the one at which the signal comes. Both are set
    // before the load.
    static inline int reads, signalAt;
    static inline std::string barAtSignal;
    static ssize_t Read(int fd, void *b, std::size_t n) {
        if (++reads == signalAt) {
            // Noted before the signal is raised, so it shows the bar as it stood after the blocks
            // read so far.
            barAtSignal = ScreenTextCp866(15, 25, 54);
            SignalTerminate(128 + SIGTERM);
        }
        return ::read(fd, b, n);
    }
};

TEST_F(PaginationTest, OneEndlessLineShowsItsProgressAndEndsOnASignal) {
    WriteFile("endless.txt", std::string(256 * TextBufferSize, 'x'));
    load.longLines = LongLineRule::Cut; // the line is never done with: only the signal ends it
    // Plain ASCII is read 64 KB at a time, each the sample the encoding would
    // be told from: the 17th read comes after half of the file.
    EndlessLine::reads = 0;
    EndlessLine::signalAt = 17;
    TextFileIo.read = EndlessLine::Read;
    int code = 0;
    try {
        LoadText("endless.txt");
    } catch (const HaltCalled &h) {
        code = h.code;
    }
    ExitCode = 0;
    if (WindowIsShown(WaitWindow)) WaitWindow = HideTopWindow();
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_EQ(EndlessLine::reads, EndlessLine::signalAt) << "no block read after the signal";
    EXPECT_EQ(EndlessLine::barAtSignal, ProgressBar(1, 2)) << "half of the file read";
}

TEST(ProgressBarTest, FilledCellsNeverDivideByZero) {
    // full is the number of filled cells, 30 * read / size rounded down and kept within 0 to 30: 1
    // of 3 gives 10, and 250 of 100 gives 30. A size of 0 or less gives an empty bar. The last row
    // has 30 * 3000000000, which does not fit into 32 bits, and comes to 29.
    struct Case {
        long read, size;
        int full;
    } cases[] = {{0, 100, 0},    {50, 100, 15}, {1, 3, 10},  {100, 100, 30},
                 {250, 100, 30}, {10, 0, 0},    {10, -1, 0}, {3000000000L, 3100000000L, 29}};
    for (const Case &c : cases) {
        std::string bar = ProgressBar(c.read, c.size);
        // The bar keeps its width of 30 cells whatever the input, so the empty part is checked
        // along with the filled one.
        EXPECT_EQ(bar, std::string(c.full, '\xDB') + std::string(30 - c.full, '\xB0'))
            << c.read << "/" << c.size;
    }
}

} // namespace

namespace {

// Lines wrap beside the left margin; the loaded text knows its widest line
// and its language, and a changed margin asks for the text to be cut again
// (under the wrap rule only).
TEST_F(PaginationTest, LinesWrapBesideTheMarginAndTheTextKnowsItsWidestLine) {
    const std::string line = std::string(85, 'a') + " " + std::string(10, 'b');
    Settings.LeftMargin = 10;
    Load(line + "\r\nкороткая\r\n");
    const Pages wrapped = {{std::string(85, 'a'), std::string(10, 'b'), "короткая"_cp}};
    EXPECT_EQ(StoredPages(), wrapped);
    EXPECT_EQ(Document.WidestLine, 85);
    EXPECT_EQ(Document.Language, "") << "more Latin letters than Cyrillic";
    EXPECT_FALSE(LoadedForOtherSettings(Settings.LinesPerPage));
    Settings.LeftMargin = 0;
    EXPECT_TRUE(LoadedForOtherSettings(Settings.LinesPerPage));
    ReloadText();
    const Pages whole = {{line, "короткая"_cp}};
    EXPECT_EQ(StoredPages(), whole);
    EXPECT_EQ(Document.WidestLine, 96);

    load.longLines = LongLineRule::Cut;
    Load("съешь ещё этих мягких булок   \r\n");
    EXPECT_EQ(Document.WidestLine, 27) << "trailing blanks do not count";
    EXPECT_EQ(Document.Language, "ru");
    Settings.LeftMargin = 10;
    EXPECT_FALSE(LoadedForOtherSettings(Settings.LinesPerPage)) << "the cut rule ignores it";
}

// The language a text's letters say, which its PDF names, and the one its
// ideographs say, which chooses their forms however many Latin letters
// stand around them (a manual page's options and paths).
TEST_F(PaginationTest, TheLettersSayTheTextsLanguage) {
    const struct {
        const char *text, *language, *ideographs;
    } cases[] = {
        {"съешь ещё этих мягких булок\n", "ru", ""},
        {"the quick brown fox\n", "", ""},
        {"你好世界，中文文本。\n", "zh", "zh"},
        {"こんにちは世界、日本語の文章。\n", "ja", "ja"},
        {"안녕하세요 세계 漢字\n", "ko", "ko"},
        {"a long English sentence that quotes 世界 once\n", "", "zh"},
        {"--config=/etc/login.defs, PASS_MAX_DAYS 设置密码\n", "", "zh"},
    };
    for (const auto &c : cases) {
        Load(c.text);
        EXPECT_EQ(Document.Language, c.language) << c.text;
        EXPECT_EQ(Document.IdeographLanguage, c.ideographs) << c.text;
    }
}

} // namespace
