#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "output/pdf/pdf_printer.h"
#include "settings/settings.h"
#include "support/temp_tree.h"
#include "tests/support/booklet_stream.h"
#include "tests/support/shell.h"
#include "ui/cp866.h"

namespace fs = std::filesystem;

namespace {

// Where the fold is, in points from the page's left edge.
constexpr double PdfFold = 841.89 / 2;

class PdfPrinterTest : public ::testing::Test {
  protected:
    std::string In(const std::string &name) const { return (dir_ / name).string(); }
    TempTree tree{"pfbk-pdf"};
    fs::path dir_ = tree.root;
};

std::string Quoted(const std::string &s) {
    return "'" + s + "'";
}

int PageCount(const std::string &pdf) {
    int status = 0;
    const std::string info = ShellOutput("pdfinfo " + Quoted(pdf) + " 2>/dev/null", &status);
    const std::size_t at = info.find("Pages:");
    if (status != 0 || at == std::string::npos) return -1;
    return std::atoi(info.c_str() + at + 6);
}

std::vector<std::u32string> Lines(const std::string &utf8) {
    std::vector<std::u32string> lines(1);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = utf8[i];
        char32_t cp;
        int extra;
        if (c < 0x80)
            cp = c, extra = 0;
        else if (c < 0xE0)
            cp = c & 0x1F, extra = 1;
        else if (c < 0xF0)
            cp = c & 0x0F, extra = 2;
        else
            cp = c & 0x07, extra = 3;
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = cp << 6 | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        if (cp == U'\n')
            lines.emplace_back();
        else if (cp != U'\f')
            lines.back() += cp;
    }
    return lines;
}

// The column where text first appears on the line that holds it, or -1.
long ColumnOf(const std::vector<std::u32string> &lines, const std::u32string &text) {
    for (const std::u32string &l : lines)
        if (const std::size_t at = l.find(text); at != std::u32string::npos)
            return static_cast<long>(at);
    return -1;
}

void Feed(PdfPrinter *p, const std::string &bytes) {
    ASSERT_TRUE(
        PdfPrinterWrite(p, reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

// --- The program's own booklet, end to end ------------------------------------

// Five pages, each opening with its number, Cyrillic and box drawing.
std::string FivePageText() {
    std::string t;
    for (int p = 1; p <= 5; ++p) {
        t += Utf8ToCp866("Глава " + std::to_string(p) + " ╔══════╗\r\n");
        t += Utf8ToCp866("│ Привет, мир! │ ─ ═ ░▒▓█ № ё\r\n");
        for (int l = 3; l <= 30; ++l)
            t += Utf8ToCp866("строка " + std::to_string(l) + " страницы " + std::to_string(p) +
                             " ║ text\r\n");
        t += "\x0c\r\n"; // a line holding only a form feed ends the page
    }
    return t;
}

class BookletPdf : public PdfPrinterTest {
  protected:
    // pfbk --print=all --printer=book.pdf, with underlined running feet.
    std::string Print(const std::string &text = FivePageText()) {
        EXPECT_EQ(PrintWith(text, ""), 0);
        return In("book.pdf");
    }
    // The same with some environment; gives the exit status, and what the
    // program said on standard error in said.
    int PrintWith(const std::string &text, const std::string &environment,
                  std::string *said = nullptr) {
        std::ofstream(In("five.txt"), std::ios::binary) << text;
        SettingsRecord s;
        SetDefaultSettings(s);
        s.UnderlineHead = 1;
        std::uint8_t file[SettingsFileSize];
        BuildSettingsFile(s, file);
        std::ofstream(In("PFBK.SET"), std::ios::binary)
            .write(reinterpret_cast<const char *>(file), sizeof file);
        int status = -1;
        const std::string out = ShellOutput(
            "cd " + Quoted(dir_.string()) + " && " + environment + " " + Quoted(PFBK_BINARY) +
                " --print=all --printer=book.pdf five.txt </dev/null 2>&1",
            &status);
        if (said) *said = out;
        return status;
    }
    // A fontconfig set-up that knows only the given font files.
    std::string FontsOnly(const std::vector<std::string> &files) {
        fs::create_directories(In("fonts"));
        for (const std::string &f : files)
            fs::create_symlink(f, In("fonts/" + fs::path(f).filename().string()));
        std::ofstream(In("fonts.conf"))
            << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << In("fonts") << "</dir><cachedir>"
            << In("fontcache") << "</cachedir></fontconfig>\n";
        return "FONTCONFIG_FILE=" + Quoted(In("fonts.conf"));
    }
};

TEST_F(BookletPdf, OnePageForEachSheetSideWithTheHalvesInPlace) {
    const std::string pdf = Print();
    // Five pages and three blanks: four sides.
    ASSERT_EQ(PageCount(pdf), 4);
    const std::string info = ShellOutput("pdfinfo " + Quoted(pdf));
    EXPECT_NE(info.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info;
    const std::string fonts = ShellOutput("pdffonts " + Quoted(pdf));
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    // Embedded, as a subset, with a Unicode map.
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;

    // The text laid out in columns of the printer's condensed pitch (4.2
    // points, at the side's scale of 96 %): -layout would measure from the
    // leftmost text and narrow the gaps, which says nothing of where the
    // printer put the characters. The printer's column 0 is 4 such columns
    // in from the edge.
    const auto text = [&](int side) {
        const std::string n = std::to_string(side);
        return Lines(
            ShellOutput("pdftotext -fixed 4.032 -f " + n + " -l " + n + " " + Quoted(pdf) + " -"));
    };
    constexpr int Inset = 4;
    // Side 1: a blank left half and page 1 on the right.
    const auto side1 = text(1);
    EXPECT_NEAR(ColumnOf(side1, U"Глава 1 ╔══════╗"), Inset + 100, 1);
    EXPECT_NEAR(ColumnOf(side1, U"Page 1") + 3, Inset + 150, 1);

    // Side 4: pages 4 and 5 side by side.
    const auto side4 = text(4);
    EXPECT_EQ(ColumnOf(side4, U"Глава 4 ╔══════╗"), Inset);
    EXPECT_NEAR(ColumnOf(side4, U"Глава 5 ╔══════╗"), Inset + 100, 1);
    EXPECT_NEAR(ColumnOf(side4, U"Page 4") + 3, Inset + 50, 1);
    EXPECT_NEAR(ColumnOf(side4, U"Page 5") + 3, Inset + 150, 1);
    EXPECT_GE(ColumnOf(side4, U"│ Привет, мир! │ ─ ═ ░▒▓█ № ё"), 0);
}

struct Gray {
    int width = 0, height = 0;
    std::string pixels;
};

bool ReadPgm(const std::string &path, Gray &g) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> g.width >> g.height >> maxval) || magic != "P5" || maxval != 255)
        return false;
    in.get();
    g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
    return static_cast<bool>(
        in.read(g.pixels.data(), static_cast<std::streamsize>(g.pixels.size())));
}

// The side with both pages, rasterised, against the stored picture of it. Set
// PFBK_WRITE_REFERENCE=1 to store a new picture after a wanted change.
TEST_F(BookletPdf, SideFourLooksAsStored) {
    const std::string pdf = Print();
    const std::string reference =
        std::string(PFBK_SOURCE_DIR) + "/tests/data/pdf_booklet_side4.pgm";
    const std::string out = In("side4");
    int status = -1;
    ShellOutput("pdftoppm -f 4 -l 4 -r 40 -gray -singlefile " + Quoted(pdf) + " " + Quoted(out),
                &status);
    ASSERT_EQ(status, 0);
    if (std::getenv("PFBK_WRITE_REFERENCE"))
        fs::copy_file(out + ".pgm", reference, fs::copy_options::overwrite_existing);
    Gray got, want;
    ASSERT_TRUE(ReadPgm(out + ".pgm", got));
    ASSERT_TRUE(ReadPgm(reference, want));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    long total = 0, far = 0, inked = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
        const int a = static_cast<unsigned char>(got.pixels[i]),
                  b = static_cast<unsigned char>(want.pixels[i]);
        total += std::abs(a - b);
        far += std::abs(a - b) > 64;
        inked += b < 200;
    }
    const double n = static_cast<double>(got.pixels.size());
    EXPECT_GT(inked / n, 0.02); // the picture holds the two pages, not a blank sheet
    EXPECT_LT(total / n, 1.5);
    EXPECT_LT(far / n, 0.002);
}

// Lines as long as a page takes, of full blocks, fill both halves to the
// edges the printer reaches: at the PDF's scale every glyph stays 5 mm inside
// the paper, and the right page still starts at the fold.
TEST_F(BookletPdf, EveryGlyphKeepsFiveMillimetresFromTheEdgesAndTheFoldStaysInTheMiddle) {
    std::string full;
    // Four pages of the default 53 lines; every other line starts with a
    // blank, so that its right half is a word of its own.
    for (int l = 0; l < 4 * 53; ++l)
        full += (l % 2 ? " " + std::string(99, '\xDB') : std::string(100, '\xDB')) + "\r\n";
    const std::string pdf = Print(full);
    ASSERT_EQ(PageCount(pdf), 2);
    constexpr int Dpi = 100;
    const double fiveMm = 5 / 25.4 * Dpi;
    for (int side = 1; side <= 2; ++side) {
        const std::string out = In("side" + std::to_string(side)), n = std::to_string(side);
        ShellOutput("pdftoppm -f " + n + " -l " + n + " -r 100 -gray -singlefile " + Quoted(pdf) +
                    " " + Quoted(out));
        Gray g;
        ASSERT_TRUE(ReadPgm(out + ".pgm", g));
        int left = g.width, right = -1, top = g.height, bottom = -1;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (static_cast<unsigned char>(g.pixels[std::size_t(y) * g.width + x]) < 250) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "side " << side << " is blank";
        EXPECT_GE(left, fiveMm) << "side " << side;
        EXPECT_GE(top, fiveMm) << "side " << side;
        EXPECT_LT(right, g.width - fiveMm) << "side " << side;
        EXPECT_LT(bottom, g.height - fiveMm) << "side " << side;
        // Both halves are full, so the ink reaches nearly as far on each side.
        EXPECT_NEAR(left + right, g.width, 0.02 * g.width) << "side " << side;
    }
    // The right page's column 0 begins exactly at the middle (here its
    // first character is in column 1).
    const std::string words = ShellOutput("pdftotext -bbox -f 2 -l 2 " + Quoted(pdf) + " -");
    double nearest = 1e9;
    for (std::size_t at = 0; (at = words.find("xMin=\"", at)) != std::string::npos; ++at) {
        const double x = std::atof(words.c_str() + at + 6);
        if (x > PdfFold - 20) nearest = std::min(nearest, x);
    }
    EXPECT_NEAR(nearest, PdfFold + 4.032, 0.1) << words.substr(0, 2000);

    // Viewers print it at actual size, both sides flipped on the short edge.
    const std::string json = ShellOutput("qpdf --json " + Quoted(pdf));
    EXPECT_NE(json.find("\"/PrintScaling\": \"/None\""), std::string::npos);
    EXPECT_NE(json.find("\"/Duplex\": \"/DuplexFlipShortEdge\""), std::string::npos);
}

// Any monospaced font with Cyrillic that fontconfig gives will do, CFF as
// well as TrueType; without one the print fails, saying why, and leaves no
// PDF.
TEST_F(BookletPdf, ACffFontWorksAndNoUsableFontIsAClearFailure) {
    const std::string urw = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-";
    if (!fs::exists(urw + "Regular.otf")) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    ASSERT_EQ(PrintWith(FivePageText(), FontsOnly({urw + "Regular.otf", urw + "Bold.otf"})), 0);
    const std::string fonts = ShellOutput("pdffonts " + Quoted(In("book.pdf")));
    EXPECT_NE(fonts.find("NimbusMonoPS-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID Type 0C (OT)"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
    const std::string text = ShellOutput("pdftotext -f 4 -l 4 " + Quoted(In("book.pdf")) + " -");
    EXPECT_NE(text.find("│ Привет, мир! │ ─ ═ ░▒▓█ № ё"), std::string::npos) << text;
    // Rendered, the glyphs are there: not blank boxes of a missing font.
    ShellOutput("pdftoppm -f 4 -l 4 -r 40 -gray -singlefile " + Quoted(In("book.pdf")) + " " +
                Quoted(In("cff")));
    Gray g;
    ASSERT_TRUE(ReadPgm(In("cff.pgm"), g));
    long inked = 0;
    for (char p : g.pixels)
        inked += static_cast<unsigned char>(p) < 200;
    EXPECT_GT(inked, static_cast<long>(g.pixels.size() / 100));

    fs::remove(In("book.pdf"));
    fs::remove_all(In("fonts"));
    std::string said;
    // Only a proportional font, and no font at all.
    for (const std::vector<std::string> &files :
         {std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
          std::vector<std::string>{}}) {
        EXPECT_EQ(PrintWith(FivePageText(), FontsOnly(files), &said), 3);
        EXPECT_NE(said.find("нет моноширинного шрифта"), std::string::npos) << said;
        EXPECT_NE(said.find("Принтер не готов к печати"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(In("book.pdf")));
        fs::remove_all(In("fonts"));
    }
}

// --- The printer destination ------------------------------------------------

TEST_F(PdfPrinterTest, NothingPrintedLeavesNoNewFileAndAnOldOneUntouched) {
    PdfPrinter *p = PdfPrinterOpen(In("new.pdf"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(fs::exists(In("new.pdf"))); // created at once, so a bad place is known at start-up
    EXPECT_TRUE(PdfPrinterClose(p));
    EXPECT_FALSE(fs::exists(In("new.pdf")));

    std::ofstream(In("old.pdf")) << "old";
    p = PdfPrinterOpen(In("old.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, "\x1b\x41\x08\x0f\r\n"); // set-up codes alone print nothing
    EXPECT_TRUE(PdfPrinterClose(p));
    std::ifstream in(In("old.pdf"));
    std::string s;
    in >> s;
    EXPECT_EQ(s, "old");
}

TEST_F(PdfPrinterTest, APlaceThatCannotBeWrittenIsNotReady) {
    EXPECT_EQ(PdfPrinterOpen(In("no/such/dir/book.pdf")), nullptr);
    EXPECT_EQ(PdfPrinterOpen(dir_.string()), nullptr);
    fs::create_directory(In("ro"));
    fs::permissions(In("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(PdfPrinterOpen(In("ro/book.pdf")), nullptr);
    }
    EXPECT_FALSE(PdfPrinterWrite(nullptr, reinterpret_cast<const std::uint8_t *>("x"), 1));
}

// A device that takes nothing (a full disk): the writes start failing once
// the renderer finds out, and stay failed; the device itself is left alone.
TEST_F(PdfPrinterTest, AFullDiskMakesTheWritesFail) {
    PdfPrinter *p = PdfPrinterOpen("/dev/full");
    ASSERT_NE(p, nullptr);
    const std::string side = booklet::Stream(1, [](int, int) { return std::string("x"); });
    bool failed = false;
    for (int i = 0; i < 500 && !failed; ++i) {
        failed =
            !PdfPrinterWrite(p, reinterpret_cast<const std::uint8_t *>(side.data()), side.size());
        if (!failed) usleep(10000);
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(PdfPrinterWrite(p, reinterpret_cast<const std::uint8_t *>("x"), 1));
    EXPECT_FALSE(PdfPrinterClose(p));
    EXPECT_TRUE(fs::exists("/dev/full"));
}

// A print stopped with Esc in the middle of a side: the next print starts on
// a sheet of its own, not below the unfinished lines.
TEST_F(PdfPrinterTest, AnUnfinishedSideIsTakenOutBeforeTheNextPrint) {
    const auto side = [](const char *name) {
        return booklet::Stream(1, [name](int, int slot) { return name + std::to_string(slot); });
    };
    const std::string a = side("first-"), b = side("second-");
    PdfPrinter *p = PdfPrinterOpen(In("two.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, a.substr(0, a.size() / 2));
    EXPECT_TRUE(PdfPrinterEject(p));
    Feed(p, b);
    EXPECT_TRUE(PdfPrinterEject(p)); // at the top of a sheet: nothing to take out
    ASSERT_TRUE(PdfPrinterClose(p));
    ASSERT_EQ(PageCount(In("two.pdf")), 2);
    const std::string one = ShellOutput("pdftotext -f 1 -l 1 " + Quoted(In("two.pdf")) + " -");
    const std::string two = ShellOutput("pdftotext -f 2 -l 2 " + Quoted(In("two.pdf")) + " -");
    EXPECT_NE(one.find("first-2"), std::string::npos);
    EXPECT_EQ(one.find("second-"), std::string::npos);
    EXPECT_NE(two.find("second-1"), std::string::npos);
    EXPECT_NE(two.find("second-57"), std::string::npos);
}

// The PDF is whole at the end of every print command, while the program
// still runs; a later command adds its sides as an update, in new glyphs
// too.
TEST_F(PdfPrinterTest, EachPrintCommandLeavesACompletePdf) {
    const auto sides = [](int pages, const std::string &word) {
        return booklet::Stream(pages, [word](int page, int slot) {
            return Utf8ToCp866(word) + " " + std::to_string(page) + "-" + std::to_string(slot);
        });
    };
    const std::string path = In("runs.pdf");
    PdfPrinter *p = PdfPrinterOpen(path);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(PdfPrinterComplete(p)); // nothing printed yet: no file to make
    Feed(p, sides(4, "first"));
    ASSERT_TRUE(PdfPrinterComplete(p));
    EXPECT_EQ(PageCount(path), 2);
    int status = -1;
    ShellOutput("qpdf --check " + Quoted(path) + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);

    Feed(p, sides(4, "второй"));
    ASSERT_TRUE(PdfPrinterComplete(p));
    EXPECT_EQ(PageCount(path), 4);
    ShellOutput("qpdf --check " + Quoted(path) + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string text = ShellOutput("pdftotext " + Quoted(path) + " -");
    EXPECT_NE(text.find("first 1-3"), std::string::npos);
    EXPECT_NE(text.find("второй 4-3"), std::string::npos);
    const auto size = fs::file_size(path);
    ASSERT_TRUE(PdfPrinterClose(p));
    EXPECT_EQ(fs::file_size(path), size); // nothing new to add at the end
}

// Whatever the stream holds, the PDF comes out whole.
TEST_F(PdfPrinterTest, AnyBytesMakeAValidPdf) {
    std::mt19937 rng(9);
    std::string bytes(300000, '\0');
    for (char &c : bytes)
        c = static_cast<char>(rng() % 7 == 0 ? rng() % 0x20 : rng() % 256);
    PdfPrinter *p = PdfPrinterOpen(In("noise.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, bytes);
    ASSERT_TRUE(PdfPrinterClose(p));
    EXPECT_GT(PageCount(In("noise.pdf")), 1);
    int status = -1;
    ShellOutput("pdftotext " + Quoted(In("noise.pdf")) + " /dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
}

// The program dies (here: killed) in the middle of a side. The PDF is still
// complete, with every side whose form feed was sent.
TEST_F(PdfPrinterTest, ThePdfSurvivesTheProgram) {
    // Orphaned renderers come to this process, so the test can wait for them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string stream = booklet::Stream(8, [](int page, int slot) {
        return "page " + std::to_string(page) + " line " + std::to_string(slot);
    });
    const std::size_t thirdSide = stream.find('\x0c', stream.find('\x0c') + 1) + 1;
    const std::string path = In("cut.pdf");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PdfPrinter *p = PdfPrinterOpen(path);
        // A line at a time, as the program writes.
        for (std::size_t at = 0; p && at < thirdSide + 3000;) {
            const std::size_t end = stream.find('\n', at) + 1;
            PdfPrinterWrite(p, reinterpret_cast<const std::uint8_t *>(stream.data() + at),
                            end - at);
            at = end;
        }
        kill(getpid(), SIGKILL);
    }
    int status;
    while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(PageCount(path), 2);
    const auto text = Lines(ShellOutput("pdftotext -layout -f 2 -l 2 " + Quoted(path) + " -"));
    EXPECT_GE(ColumnOf(text, U"page 2 line 3"), 0);
    EXPECT_GE(ColumnOf(text, U"page 7 line 3"), 0);
}

} // namespace
