#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "base/utf8.h"
#include "output/pdf/cff_table.h"
#include "output/pdf/font_face.h"
#include "output/pdf/font_files.h"
#include "output/pdf/line_layout.h"
#include "output/pdf/pdf_printer.h"
#include "output/pdf/pdf_side_message.h"
#include "settings/settings.h"
#include "support/temp_tree.h"
#include "tests/support/booklet_sides.h"
#include "tests/support/processes.h"
#include "tests/support/shell.h"

namespace fs = std::filesystem;

namespace {

constexpr double Mm = 72 / 25.4;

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

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a directory, sorted.
std::vector<std::string> Names(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool QpdfChecks(const std::string &pdf) {
    int status = -1;
    ShellOutput("qpdf --check " + Quoted(pdf) + " >/dev/null 2>&1", &status);
    return status == 0;
}

// A word as Poppler places it, in points from the page's top left corner.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

std::vector<Word> Words(const std::string &pdf, int page) {
    const std::string n = std::to_string(page);
    const std::string html =
        ShellOutput("pdftotext -bbox -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
    std::vector<Word> words;
    for (std::size_t at = 0; (at = html.find("<word xMin=\"", at)) != std::string::npos;) {
        Word w{};
        std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &w.xMin, &w.yMin, &w.xMax, &w.yMax);
        const std::size_t from = html.find('>', at) + 1, to = html.find("</word>", from);
        w.text = html.substr(from, to - from);
        words.push_back(w);
        at = to;
    }
    return words;
}

// The words a reader extracts from a page, sorted: the same set from every
// reader.
std::vector<std::string> Tokens(const std::string &text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string t; in >> t;)
        tokens.push_back(t);
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}

// The sides of a booklet whose every line names the word, page and slot.
std::vector<SheetSide> Sides(int pages, const std::string &word) {
    return booklet::Sides(pages, [word](int page, int slot) {
        return word + " " + std::to_string(page) + "-" + std::to_string(slot);
    });
}

void Feed(PdfPrinter *p, const std::vector<SheetSide> &sides) {
    for (const SheetSide &s : sides)
        ASSERT_TRUE(PdfPrinterWriteSide(p, s));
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
    std::string Print(const std::string &text = FivePageText(), const std::string &options = "") {
        EXPECT_EQ(PrintWith(text, "", nullptr, options), 0);
        return In("book.pdf");
    }
    // The same with some environment and options; gives the exit status, and
    // what the program said on standard error in said.
    int PrintWith(const std::string &text, const std::string &environment,
                  std::string *said = nullptr, const std::string &options = "",
                  int leftMargin = 0) {
        std::ofstream(In("five.txt"), std::ios::binary) << text;
        SettingsRecord s;
        SetDefaultSettings(s);
        s.UnderlineHead = 1;
        s.LeftMargin = static_cast<std::uint8_t>(leftMargin);
        std::uint8_t file[SettingsFileSize];
        BuildSettingsFile(s, file);
        std::ofstream(In("PFBK.SET"), std::ios::binary)
            .write(reinterpret_cast<const char *>(file), sizeof file);
        int status = -1;
        const std::string out = ShellOutput("cd " + Quoted(dir_.string()) + " && " + environment +
                                                " " + Quoted(PFBK_BINARY) + " " + options +
                                                " --print=all --printer=book.pdf five.txt "
                                                "</dev/null 2>&1",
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

// Poppler and MuPDF read the same words, Russian ones included (every font
// has its Unicode map); every page is in its own half of the side, clear of
// the fold.
TEST_F(BookletPdf, EveryReaderGetsTheSameWordsAndEachPageHasItsHalf) {
    const std::string pdf = Print();
    // Five pages and three blanks: four sides.
    ASSERT_EQ(PageCount(pdf), 4);
    const std::string info = ShellOutput("pdfinfo " + Quoted(pdf));
    EXPECT_NE(info.find("841.89 x 595.28 pts (A4)"), std::string::npos) << info;
    const std::string fonts = ShellOutput("pdffonts " + Quoted(pdf));
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    // One byte a character, through an encoding of the PDF's own.
    EXPECT_NE(fonts.find("CID TrueType      Custom           yes yes yes"), std::string::npos)
        << fonts;
    if (ShellOutput("command -v mutool").empty()) GTEST_SKIP() << "mupdf-tools is not installed";
    for (int side = 1; side <= 4; ++side) {
        const std::string n = std::to_string(side);
        const std::string poppler =
            ShellOutput("pdftotext -f " + n + " -l " + n + " " + Quoted(pdf) + " -");
        const std::string mupdf =
            ShellOutput("mutool draw -q -F txt " + Quoted(pdf) + " " + n + " 2>/dev/null");
        EXPECT_NE(mupdf.find("Привет, мир!"), std::string::npos) << "side " << side << mupdf;
        EXPECT_EQ(Tokens(poppler), Tokens(mupdf)) << "side " << side;
    }
    // Side 1: a blank left half and page 1 on the right; side 4: pages 4
    // and 5. Every line of a page names it: "строка N страницы P".
    const double fold = 841.89 / 2;
    for (const auto &[side, left, right] : {std::tuple{1, 0, 1}, std::tuple{4, 4, 5}}) {
        const std::vector<Word> words = Words(pdf, side);
        int found = 0;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i].text != "страницы") continue;
            const int page = std::atoi(words[i + 1].text.c_str());
            ASSERT_TRUE(page == left || page == right) << "page " << page << " on side " << side;
            ++found;
            if (page == right)
                EXPECT_GE(words[i].xMin, fold + 8 * Mm) << "side " << side;
            else
                EXPECT_LE(words[i + 1].xMax, fold - 8 * Mm) << "side " << side;
        }
        EXPECT_EQ(found, (left ? 28 : 0) + 28) << "side " << side;
    }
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

// Where a rasterised page has ink, in pixels.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int nearFold = 0; // inked pixels less than 8 mm from the middle
};

Ink InkOf(const Gray &g, int dpi) {
    Ink ink;
    const double fold = g.width / 2.0, gutter = 8 / 25.4 * dpi;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (static_cast<unsigned char>(g.pixels[std::size_t(y) * g.width + x]) < 250) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                ink.nearFold += std::abs(x + 0.5 - fold) < gutter;
            }
    return ink;
}

// Lines as long as a page takes beside its margin, on both pages of both
// sides, with no left margin and with a margin of 10 (90 columns and the
// margin): every character is in the PDF, no ink is nearer than 10 mm to the
// paper's edges or to the fold, on A4 and on Letter, chosen by option or by
// the system's paper setting.
TEST_F(BookletPdf, NothingIsClippedAndNoInkComesNearTheFoldOrTheEdges) {
    auto textOf = [](int margin, std::vector<std::string> &lines) {
        std::string text;
        lines.clear();
        for (int l = 0; l < 4 * 53; ++l) {
            std::string line = "ж" + std::to_string(l) + " ";
            while (line.size() < 200)
                line += "Съешь ещё мягких булок ";
            std::string cp = Utf8ToCp866(line).substr(0, 100 - margin);
            if (cp.back() == ' ') cp.back() = '\xEE'; // ю: the line ends in a letter
            lines.push_back(Cp866ToUtf8(cp));
            text += cp + "\r\n";
        }
        return text;
    };
    std::ofstream(In("letter.conf")) << "# the paper\nletter\n";
    struct Case {
        int margin;
        std::string options, environment;
        double width, height;
    };
    const Case cases[] = {
        {0, "", "PAPERSIZE=a4", 841.89, 595.28},
        {10, "", "PAPERSIZE=a4", 841.89, 595.28},
        {10, "--paper=letter", "PAPERSIZE=a4", 792, 612},
        {0, "", "PAPERSIZE=letter", 792, 612},
        {10, "", "PAPERSIZE= PAPERCONF=" + Quoted(In("letter.conf")), 792, 612},
        {0, "--paper=a4", "PAPERSIZE=letter", 841.89, 595.28},
        {10, "", "PAPERSIZE=A5", 595.28, 419.53},
        {0, "--paper=legal", "PAPERSIZE=a4", 1008, 612},
    };
    constexpr int Dpi = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE("margin " + std::to_string(c.margin) + " " + c.options + " " + c.environment);
        std::vector<std::string> lines;
        const std::string text = textOf(c.margin, lines);
        // Named: a text this repetitive is no sample of Russian to tell its
        // code page by.
        ASSERT_EQ(
            PrintWith(text, c.environment, nullptr, c.options + " --encoding=cp866", c.margin), 0);
        const std::string pdf = In("book.pdf");
        ASSERT_EQ(PageCount(pdf), 2);
        double w = 0, h = 0;
        const std::string info = ShellOutput("pdfinfo " + Quoted(pdf));
        std::sscanf(info.c_str() + info.find("Page size:") + 10, "%lf x %lf", &w, &h);
        EXPECT_NEAR(w, c.width, 0.01);
        EXPECT_NEAR(h, c.height, 0.01);
        const std::string all = ShellOutput("pdftotext " + Quoted(pdf) + " -");
        int missing = 0;
        for (const std::string &l : lines)
            missing += all.find(l) == std::string::npos;
        EXPECT_EQ(missing, 0) << all.substr(0, 3000);
        for (int side = 1; side <= 2; ++side) {
            for (const Word &word : Words(pdf, side))
                ASSERT_FALSE(word.xMax > c.width / 2 - 10 * Mm && word.xMin < c.width / 2 + 10 * Mm)
                    << word.text << " on side " << side;
            const std::string out = In("side"), n = std::to_string(side);
            ShellOutput("pdftoppm -f " + n + " -l " + n + " -r " + std::to_string(Dpi) +
                        " -gray -singlefile " + Quoted(pdf) + " " + Quoted(out));
            Gray g;
            ASSERT_TRUE(ReadPgm(out + ".pgm", g));
            const Ink ink = InkOf(g, Dpi);
            const double tenMm = 10 / 25.4 * Dpi;
            ASSERT_GE(ink.right, 0) << "side " << side << " is blank";
            EXPECT_GE(ink.left, tenMm) << "side " << side;
            EXPECT_GE(ink.top, tenMm) << "side " << side;
            EXPECT_LT(ink.right, g.width - tenMm) << "side " << side;
            EXPECT_LT(ink.bottom, g.height - tenMm) << "side " << side;
            EXPECT_EQ(ink.nearFold, 0) << "side " << side;
            // Both halves are full, so the ink reaches as far on each side.
            EXPECT_NEAR(ink.left + ink.right, g.width, 0.02 * g.width) << "side " << side;
        }
    }
}

// --duplex=long turns every back side 180° and leaves the fronts as they
// were; the viewer preferences ask for actual size and the matching turn.
TEST_F(BookletPdf, LongEdgeBacksAreTheShortEdgeBacksTurned) {
    std::vector<Gray> sides[2];
    for (const auto &[mode, turn] :
         {std::pair{"short", "/DuplexFlipShortEdge"}, std::pair{"long", "/DuplexFlipLongEdge"},
          std::pair{"none", "/Simplex"}}) {
        const std::string pdf = Print(FivePageText(), std::string("--duplex=") + mode);
        const std::string json = ShellOutput("qpdf --json " + Quoted(pdf));
        EXPECT_NE(json.find("\"/PrintScaling\": \"/None\""), std::string::npos);
        EXPECT_NE(json.find(std::string("\"/Duplex\": \"") + turn + "\""), std::string::npos)
            << mode;
        const int m = std::string(mode) == "long";
        if (std::string(mode) == "none") break;
        for (int side = 1; side <= 4; ++side) {
            const std::string out = In("s"), n = std::to_string(side);
            ShellOutput("pdftoppm -f " + n + " -l " + n + " -r 30 -gray -singlefile " +
                        Quoted(pdf) + " " + Quoted(out));
            sides[m].emplace_back();
            ASSERT_TRUE(ReadPgm(out + ".pgm", sides[m].back()));
        }
    }
    // Compared in blocks of 8 x 8 pixels, as a turned raster need not fall
    // on the same pixel grid.
    for (int side = 0; side < 4; ++side) {
        const Gray &a = sides[0][side], &b = sides[1][side];
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        const bool back = side % 2 == 1;
        const auto at = [](const Gray &g, int x, int y) {
            return static_cast<unsigned char>(g.pixels[std::size_t(y) * g.width + x]);
        };
        int differ = 0, blocks = 0;
        for (int by = 0; by + 8 <= a.height; by += 8)
            for (int bx = 0; bx + 8 <= a.width; bx += 8, ++blocks) {
                long sa = 0, sb = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        sa += back ? at(a, a.width - 1 - x, a.height - 1 - y) : at(a, x, y);
                        sb += at(b, x, y);
                    }
                differ += std::abs(sa - sb) > 64 * 16;
            }
        EXPECT_LT(differ, blocks / 100) << "side " << side + 1;
    }
}

// A copy of DejaVu Sans Mono whose 'post' table is noise: it loads, but
// HarfBuzz cannot cut it down.
void WriteDamagedFont(const std::string &path) {
    std::string font = Slurp("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(font[at]) << 8 |
                                     static_cast<unsigned char>(font[at + 1]));
    };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    for (unsigned t = 0; t < u16(4); ++t) {
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, "post") != 0) continue;
        for (unsigned i = 0; i < u32(record + 12); ++i)
            font[u32(record + 8) + i] = static_cast<char>(i * 7);
    }
    std::ofstream(path, std::ios::binary) << font;
}

// Any monospaced font with Cyrillic that fontconfig gives will do, CFF as
// well as TrueType; without one, or with a damaged one, the print fails
// saying why, and an existing PDF is left byte for byte, with nothing beside
// it.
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
    if (!ShellOutput("command -v mutool").empty()) {
        const std::string mupdf =
            ShellOutput("mutool draw -q -F txt " + Quoted(In("book.pdf")) + " 4 2>/dev/null");
        EXPECT_EQ(Tokens(mupdf), Tokens(text));
    }
    // Rendered, the glyphs are there: not blank boxes of a missing font.
    ShellOutput("pdftoppm -f 4 -l 4 -r 40 -gray -singlefile " + Quoted(In("book.pdf")) + " " +
                Quoted(In("cff")));
    Gray g;
    ASSERT_TRUE(ReadPgm(In("cff.pgm"), g));
    long inked = 0;
    for (char p : g.pixels)
        inked += static_cast<unsigned char>(p) < 200;
    EXPECT_GT(inked, static_cast<long>(g.pixels.size() / 100));

    const std::string old = Slurp(In("book.pdf"));
    for (const char *made : {"fonts", "fonts.conf", "fontcache", "cff.pgm"})
        fs::remove_all(In(made));
    WriteDamagedFont(In("damaged.ttf"));
    const auto before = Names(dir_);
    std::string said;
    // Only a proportional font, no font at all, and a damaged one.
    for (const auto &[files, reason] :
         {std::pair{std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                    "нет моноширинного шрифта"},
          std::pair{std::vector<std::string>{}, "нет моноширинного шрифта"},
          std::pair{std::vector<std::string>{In("damaged.ttf")}, "damaged.ttf испорчен"}}) {
        EXPECT_EQ(PrintWith(FivePageText(), FontsOnly(files), &said), 3);
        EXPECT_NE(said.find(reason), std::string::npos) << said;
        EXPECT_NE(said.find("Принтер не готов к печати"), std::string::npos) << said;
        EXPECT_TRUE(Slurp(In("book.pdf")) == old);
        fs::remove_all(In("fonts"));
        fs::remove(In("fonts.conf"));
        fs::remove_all(In("fontcache"));
        EXPECT_EQ(Names(dir_), before);
    }
}

// fontconfig's answer is remembered between runs, and asked for again once
// what it came from has changed: here its font folder, whose old font is
// still on disk and must not be taken from memory.
TEST_F(BookletPdf, TheFacesAreRememberedUntilTheirFontsChange) {
    const std::string urw = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
                      dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!fs::exists(urw) || !fs::exists(dejavu)) GTEST_SKIP() << "fonts missing";
    const std::string cache = "XDG_CACHE_HOME=" + Quoted(In("cache")) + " ";
    const auto fontOf = [this] { return ShellOutput("pdffonts " + Quoted(In("book.pdf"))); };
    ASSERT_EQ(PrintWith(FivePageText(), cache + FontsOnly({urw})), 0);
    EXPECT_TRUE(fs::exists(In("cache/pfbk/pdf-faces")));
    EXPECT_NE(fontOf().find("NimbusMonoPS-Regular"), std::string::npos);
    ASSERT_EQ(PrintWith(FivePageText(), cache + "FONTCONFIG_FILE=" + Quoted(In("fonts.conf"))), 0);
    EXPECT_NE(fontOf().find("NimbusMonoPS-Regular"), std::string::npos);
    fs::remove(In("fonts/" + fs::path(urw).filename().string()));
    fs::create_symlink(dejavu, In("fonts/" + fs::path(dejavu).filename().string()));
    ASSERT_EQ(PrintWith(FivePageText(), cache + "FONTCONFIG_FILE=" + Quoted(In("fonts.conf"))), 0);
    const std::string fonts = fontOf();
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("Nimbus"), std::string::npos) << fonts;
}

// A limit on the file size that the page store of one page keeps within and
// its PDF does not: the renderer's write fails (no signal ends it), the print
// says so, and the PDF there is left byte for byte.
TEST_F(BookletPdf, AFileSizeLimitFailsThePrintAndLeavesTheOldPdf) {
    const std::string old = Slurp(Print());
    const auto before = Names(dir_);
    std::string said;
    // Every Cyrillic letter and box-drawing line: a font too large for 6,656 bytes.
    std::string line;
    for (int c = 0x80; c < 0xF0; ++c)
        line += static_cast<char>(c);
    EXPECT_EQ(
        PrintWith(line.substr(0, 100) + "\r\n" + line.substr(100) + "\r\n", "ulimit -f 13;", &said),
        3);
    EXPECT_NE(said.find("Принтер не готов к печати ("), std::string::npos) << said;
    EXPECT_EQ(said.find("сигнал"), std::string::npos) << said;
    EXPECT_TRUE(Slurp(In("book.pdf")) == old);
    EXPECT_EQ(Names(dir_), before);
}

// A new PDF on a disk that cannot hold it (a small file system of the
// test's own, in a mount namespace) names the reason, however far the
// print had gone when the renderer gave up, and leaves nothing there.
TEST_F(BookletPdf, ANewPdfOnAFullDiskNamesTheReason) {
    int status = -1;
    ShellOutput("unshare -rm true 2>/dev/null", &status);
    if (status != 0) GTEST_SKIP() << "no mount namespace to be had (unshare -rm)";
    std::string text;
    for (int l = 0; l < 850 * 53; ++l)
        text += Utf8ToCp866("строка " + std::to_string(l) + " длинного текста ║ text\r\n");
    std::ofstream(In("five.txt"), std::ios::binary) << text;
    fs::create_directory(In("small"));
    for (const char *room : {"4k", "40k", "200k"}) {
        SCOPED_TRACE(room);
        const std::string said = ShellOutput(
            "cd " + Quoted(dir_.string()) + " && unshare -rm sh -c 'mount -t tmpfs -o size=" +
            room + " tmpfs small && \"$0\" --print=all --printer=small/book.pdf five.txt " +
            "</dev/null; echo \"status $?\"; ls -A small' " + Quoted(PFBK_BINARY) + " 2>&1");
        EXPECT_NE(said.find("small/book.pdf: Принтер не готов к печати (нет места на диске)\n"
                            "status 3\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.substr(said.find("status 3\n") + 9), "") << "nothing left there";
    }
}

// kill -9 of the whole process group early in a long print into an
// existing PDF: the old PDF is there whole, or a valid new one, and no
// half-made file lies beside it.
TEST_F(BookletPdf, KilledEarlyTheOldPdfOrAValidNewOneIsThereAndNothingElse) {
    std::string text;
    for (int l = 0; l < 900 * 53; ++l)
        text += Utf8ToCp866("строка " + std::to_string(l) + " длинного текста ║ text\r\n");
    Print(FivePageText());
    const std::string old = Slurp(In("book.pdf"));
    const auto before = Names(dir_);
    for (const int delayMs : {5, 15, 30}) {
        std::ofstream(In("five.txt"), std::ios::binary) << text;
        const pid_t print =
            StartInOwnGroup("cd " + Quoted(dir_.string()) + " && exec " + Quoted(PFBK_BINARY) +
                            " --print=all --printer=book.pdf five.txt </dev/null >/dev/null 2>&1");
        ASSERT_GT(print, 0);
        KillGroupAt(print, std::chrono::milliseconds(delayMs), false);
        // At once, and again once the renderer, a process of the print's
        // group that it forked, is gone too.
        const std::vector<std::string> renderer = {PFBK_BINARY, "--print=all", "--printer=book.pdf",
                                                   "five.txt"};
        for (int check = 0; check < 2; ++check) {
            if (check == 1) {
                EXPECT_TRUE(WaitUntil([&] { return !ProcessRuns(renderer); }));
            }
            const std::string now = Slurp(In("book.pdf"));
            EXPECT_TRUE(now == old || QpdfChecks(In("book.pdf"))) << delayMs << " ms";
            auto names = Names(dir_);
            std::erase(names, std::string("PAMFLEXP.$@$")); // the page store: a kill leaves it
            EXPECT_EQ(names, before) << delayMs << " ms";
        }
    }
}

// --- Any script ---------------------------------------------------------------

// Lines in many scripts, each on a page of its own.
const std::vector<std::string> &ScriptLines() {
    static const std::vector<std::string> lines = {
        "Καλημέρα κόσμε, ελληνική γλώσσα",
        "שלום עולם עברית",
        "مرحبا بالعالم العربية",
        "你好世界 中文文本",
        "こんにちは世界 カタカナ",
        "안녕하세요 세계 한국어",
        "नमस्ते दुनिया हिन्दी",
        "สวัสดีชาวโลก ภาษาไทย",
        "გამარჯობა მსოფლიო",
        "Բարեւ աշխարհ հայերեն",
        "Tiếng Việt có dấu",
        "Tie\u0302\u0301ng Vie\u0323\u0302t",
        "Élève à l'école, où ça",
        "Zażółć gęślą jaźń",
        "Привет ❤️ мир 😀",
    };
    return lines;
}

std::vector<std::string> Split(const std::string &line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Texts in every script printed by the program into a PDF: every word comes
// back from Poppler and MuPDF, accents included, in reading order; nothing
// is drawn as a stand-in and nothing is said to be; 60 ideographs in a line
// wrap at 50.
TEST_F(BookletPdf, EveryScriptComesBackFromEveryReader) {
    std::string text;
    for (const std::string &line : ScriptLines())
        text += line + "\n";
    std::string ideographs;
    for (int i = 0; i < 60; ++i)
        ideographs += "中";
    text += ideographs + "\n";
    std::string said;
    ASSERT_EQ(PrintWith(text, "", &said), 0) << said;
    EXPECT_EQ(said.find("шрифт"), std::string::npos) << said;
    const std::string pdf = In("book.pdf");
    const std::string poppler = ShellOutput("pdftotext " + Quoted(pdf) + " -");
    const std::string mupdf = ShellOutput("mutool draw -q -F txt " + Quoted(pdf) + " 2>/dev/null");
    for (const std::string &line : ScriptLines())
        for (const std::string &word : Split(line)) {
            EXPECT_NE(poppler.find(word), std::string::npos) << word << "\n" << poppler;
            EXPECT_NE(mupdf.find(word), std::string::npos) << word << "\n" << mupdf;
        }
    EXPECT_EQ(poppler.find('?'), std::string::npos);
    EXPECT_EQ(poppler.find("\uFFFD"), std::string::npos);
    const std::string fifty = ideographs.substr(0, 50 * 3);
    EXPECT_NE(poppler.find(fifty + "\n" + ideographs.substr(0, 10 * 3) + "\n"), std::string::npos)
        << poppler;
}

// Ideographs are drawn in the forms of the text's language, which the PDF
// also names: a Chinese text in the simplified Chinese face, one with kana
// in the Japanese face, one of hangul in the Korean face.
TEST_F(BookletPdf, IdeographsTakeTheFormsOfTheTextsLanguage) {
    FaceFile cjk;
    if (!FindFaceFor(U'直', "zh", cjk) || cjk.path.find("NotoSansCJK") == std::string::npos)
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    const struct {
        const char *text, *face, *lang;
    } cases[] = {
        {"你好世界 中文文本 直骨\n", "NotoSansCJKsc-Regular", "\"/Lang\": \"u:zh\""},
        {"こんにちは世界 直骨\n", "NotoSansCJKjp-Regular", "\"/Lang\": \"u:ja\""},
        {"안녕하세요 세계 直骨\n", "NotoSansCJKkr-Regular", "\"/Lang\": \"u:ko\""},
        // More Latin letters than ideographs: no language for the PDF, but
        // the ideographs' own.
        {"PASS_MAX_DAYS, PASS_MIN_DAYS, /etc/login.defs 直骨\n", "NotoSansCJKsc-Regular", nullptr},
    };
    for (const auto &c : cases) {
        std::string said;
        ASSERT_EQ(PrintWith(c.text, "", &said), 0) << said;
        const std::string fonts = ShellOutput("pdffonts " + Quoted(In("book.pdf")));
        EXPECT_NE(fonts.find(c.face), std::string::npos) << c.text << fonts;
        EXPECT_EQ(fonts.find("NotoSansCJK", fonts.find("NotoSansCJK") + 1), std::string::npos)
            << c.text << "one face for all its ideographs\n"
            << fonts;
        if (c.lang) {
            EXPECT_NE(ShellOutput("qpdf --json " + Quoted(In("book.pdf"))).find(c.lang),
                      std::string::npos)
                << c.text;
        }
    }
}

// --font names the family the lines are set in; one that is not installed
// is said, with the family used instead, and the print goes on.
TEST_F(BookletPdf, AChosenFontIsEmbeddedAndOneNotInstalledIsNamed) {
    if (ShellOutput("fc-list 'Noto Sans Mono'").empty())
        GTEST_SKIP() << "fonts-noto-mono is not installed";
    std::string said;
    ASSERT_EQ(PrintWith(FivePageText(), "", &said, "--font='Noto Sans Mono'"), 0) << said;
    EXPECT_NE(ShellOutput("pdffonts " + Quoted(In("book.pdf"))).find("NotoSansMono-Regular"),
              std::string::npos);
    EXPECT_EQ(said.find("шрифт"), std::string::npos) << said;
    ASSERT_EQ(PrintWith(FivePageText(), "", &said, "--font='No Such Mono'"), 0) << said;
    EXPECT_NE(said.find("PDF: шрифта «No Such Mono» нет, текст набран шрифтом «DejaVu Sans Mono»"),
              std::string::npos)
        << said;
    EXPECT_NE(ShellOutput("pdffonts " + Quoted(In("book.pdf"))).find("DejaVuSansMono"),
              std::string::npos);
    // An installed family that cannot set the grid (proportional: its Ж is
    // wider than its M) is said to be so, and the default family sets it.
    ASSERT_EQ(PrintWith(FivePageText(), "", &said, "--font='DejaVu Sans'"), 0) << said;
    EXPECT_NE(said.find("PDF: шрифтом «DejaVu Sans» текст не набрать (нужен моноширинный шрифт "
                        "с кириллицей), он набран шрифтом «DejaVu Sans Mono»"),
              std::string::npos)
        << said;
    EXPECT_NE(ShellOutput("pdffonts " + Quoted(In("book.pdf"))).find("DejaVuSansMono"),
              std::string::npos);
}

// Where no installed font has a character, the PDF shows a stand-in, the
// print says how many there were and names the package whose fonts have
// them; the rest of the line is there as written.
TEST_F(BookletPdf, WhatNoInstalledFontHasIsCountedAndItsPackageNamed) {
    std::string said;
    ASSERT_EQ(PrintWith("Привет 你好 世界\n",
                        FontsOnly({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}), &said),
              0)
        << said;
    EXPECT_NE(said.find("4 знака напечатаны как «?» (их нет ни в одном установленном шрифте)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("в пакете fonts-noto-cjk"), std::string::npos) << said;
    const std::string text = ShellOutput("pdftotext " + Quoted(In("book.pdf")) + " -");
    EXPECT_NE(text.find("Привет"), std::string::npos) << text;
}

// A character as MuPDF places it on the page.
struct Placed {
    char32_t c;
    double x, y;
};

std::vector<Placed> PlacedChars(const std::string &pdf, int page) {
    const std::string xml = ShellOutput("mutool draw -q -F stext " + Quoted(pdf) + " " +
                                        std::to_string(page) + " 2>/dev/null");
    std::vector<Placed> chars;
    for (std::size_t at = 0; (at = xml.find("<char ", at)) != std::string::npos; ++at) {
        Placed p{};
        const std::size_t x = xml.find(" x=\"", at), c = xml.find(" c=\"", at);
        std::sscanf(xml.c_str() + x, " x=\"%lf\" y=\"%lf\"", &p.x, &p.y);
        const std::string v = xml.substr(c + 4, xml.find('"', c + 4) - c - 4);
        if (v.rfind("&#x", 0) == 0)
            p.c = static_cast<char32_t>(std::strtoul(v.c_str() + 3, nullptr, 16));
        else if (v == "&amp;" || v == "&lt;" || v == "&gt;" || v == "&quot;")
            p.c = U'?';
        else
            p.c = Lines(v)[0].empty() ? U' ' : Lines(v)[0][0];
        chars.push_back(p);
    }
    return chars;
}

double XOf(const std::vector<Placed> &chars, char32_t c) {
    for (const Placed &p : chars)
        if (p.c == c) return p.x;
    return -1;
}

// On the page's grid an ideograph takes two cells (its step is two Latin
// letters'), a letter with two combining accents one, a line after the
// ideographs one a character again, and a right-to-left line runs right to
// left from the same place.
TEST_F(PdfPrinterTest, IdeographsTakeTwoCellsMarksNoneAndHebrewRunsRightToLeft) {
    std::string accented;
    for (int i = 0; i < 26; ++i)
        accented += std::string(1, static_cast<char>('a' + i)) + "\u0302\u0301";
    const std::vector<std::string> lines = {"abcdefghijklmnopqrstuvwxyz", "一二三四五六七八九十",
                                            "0123456789", accented, "אבג דהו"};
    PdfPrinter *p = PdfPrinterOpen(In("grid.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, booklet::Sides(1, [&lines](int, int slot) {
             return slot >= 3 && slot < 8 ? lines[static_cast<std::size_t>(slot - 3)]
                                          : std::string();
         }));
    ASSERT_TRUE(PdfPrinterClose(p));
    const std::vector<Placed> chars = PlacedChars(In("grid.pdf"), 1);
    const double a = XOf(chars, U'a'), b = XOf(chars, U'b');
    ASSERT_GT(b, a);
    const double cell = b - a;
    // The ideographs are centred in their cells: the step is what counts.
    const double one = XOf(chars, U'一'), two = XOf(chars, U'二'), ten = XOf(chars, U'十');
    EXPECT_NEAR(two - one, 2 * cell, 0.05 * cell);
    EXPECT_NEAR(ten - one, 18 * cell, 0.2 * cell);
    EXPECT_NEAR(one, a, 0.5 * cell);
    EXPECT_NEAR(XOf(chars, U'9') - XOf(chars, U'0'), 9 * cell, 0.05 * cell);
    // The 26th accented letter stands where z does.
    std::vector<double> bases;
    for (const Placed &c : chars)
        if (c.c >= U'a' && c.c <= U'z' && std::abs(c.y - chars.front().y) > 1) bases.push_back(c.x);
    ASSERT_GE(bases.size(), 26u);
    EXPECT_NEAR(bases[25], XOf(chars, U'z'), 0.3 * cell);
    // The first letter of the text is the rightmost of its word, and the
    // first word right of the second.
    EXPECT_GT(XOf(chars, U'א'), XOf(chars, U'ב'));
    EXPECT_GT(XOf(chars, U'ב'), XOf(chars, U'ג'));
    EXPECT_GT(XOf(chars, U'ג'), XOf(chars, U'ד'));
    EXPECT_NEAR(std::min(XOf(chars, U'ו'), XOf(chars, U'א')), a, cell);
}

// CP866 bytes as the DOS screen shows them, in UTF-8.
std::string Cp866ToText(const std::string &cp866) {
    std::string s(3 * cp866.size() + 3, '\0');
    s.resize(AppendCp866AsText(s.data(), cp866.data(), cp866.size()));
    return s;
}

// The face the program found in the kept answer is taken as it is; one
// gone since, or that cannot set the grid, is looked for again. Opened
// again, a face's tables by character start empty: nothing of the last
// PDF's uses is taken for this one's.
TEST_F(PdfPrinterTest, AFaceHandedOverIsTakenOrLookedForAgain) {
    const std::string line = "Жук ╔═╗ (text)";
    PdfFonts fonts;
    ASSERT_TRUE(PdfFontsOpen(fonts, ""));
    const FaceFile mono = fonts.fonts[0].file;
    LaidLine first;
    PdfLayOutLine(fonts, line, first);
    const std::vector<std::uint16_t> glyphs = fonts.fonts[0].glyphs;
    ASSERT_FALSE(glyphs.empty());
    const std::string dir = mono.path.substr(0, mono.path.rfind('/') + 1);
    const struct {
        FaceFile face;
        std::string family;
    } handed[] = {{mono, "DejaVu Sans Mono"},
                  {{dir + "no-such-face.ttf", 0}, "Gone"},
                  {{dir + "DejaVuSans.ttf", 0}, "DejaVu Sans"}};
    for (const auto &h : handed) {
        ASSERT_TRUE(PdfFontsOpen(fonts, "", h.face, h.family)) << h.family;
        EXPECT_EQ(fonts.family, "DejaVu Sans Mono") << h.family;
        EXPECT_EQ(fonts.fonts[0].file.path, mono.path) << h.family;
        LaidLine again;
        PdfLayOutLine(fonts, line, again);
        EXPECT_EQ(again.codes, first.codes) << h.family;
        EXPECT_EQ(fonts.fonts[0].glyphs, glyphs) << h.family;
    }
}

// A line of a CP866 text goes to the renderer as its CP866 bytes, a line
// with a Unicode form of its own as its UTF-8; laid out from its bytes, a
// CP866 line gets the codes its UTF-8 gets, every byte (controls, the
// string's delimiters, both blanks, box drawing) and a line the one-byte
// fonts cannot take alike.
TEST_F(PdfPrinterTest, ACp866LineIsSentAndCodedAsItsBytes) {
    std::vector<std::string> lines = {"", "   ", "(a) \\ b\r", "\xff\xff x \xff",
                                      "\xc9\xcd\xbb \xb3 \xad\xe0\xa8\xa2\xa5\xe2"};
    for (int from = 32; from <= 256; from += 32) { // the controls last
        std::string l;
        for (int b = from; b < from + 32; ++b)
            l += static_cast<char>(b % 256);
        lines.push_back(l);
    }
    std::string all;
    for (int b = 255; b >= 0; --b) // more than one font of 256 codes by now
        all += static_cast<char>(b);
    lines.push_back(all);
    PdfFonts bytes, utf8;
    ASSERT_TRUE(PdfFontsOpen(bytes, ""));
    ASSERT_TRUE(PdfFontsOpen(utf8, ""));
    for (const std::string &l : lines) {
        LaidLine a, b;
        PdfLayOutCp866Line(bytes, l, a);
        PdfLayOutLine(utf8, Cp866ToText(l), b);
        EXPECT_EQ(a.plain, b.plain) << l;
        EXPECT_EQ(a.codes, b.codes) << l;
        EXPECT_EQ(a.block, b.block) << l;
        EXPECT_EQ(a.firstCell, b.firstCell) << l;
        EXPECT_EQ(a.cells, b.cells) << l;
        EXPECT_EQ(a.inkCells, b.inkCells) << l;
        ASSERT_EQ(a.glyphs.size(), b.glyphs.size()) << l;
        for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
            EXPECT_EQ(a.glyphs[i].x, b.glyphs[i].x) << l;
            EXPECT_EQ(a.glyphs[i].use, b.glyphs[i].use) << l;
        }
    }
    SheetSide side{};
    side.geometry = PageGeometryFor(53, false);
    side.lines[LeftPage][0] = {lines[4], Cp866ToText(lines[4]), 2, true};
    side.lines[LeftPage][1] = {"e", "\u00e9", 0, false}; // é, whose CP866 stand-in is e
    std::string packed;
    PdfPackSide(side, packed);
    SheetSide back{};
    ASSERT_EQ(PdfUnpackSide(packed.data(), packed.size(), back), packed.size());
    EXPECT_EQ(back.lines[LeftPage][0].text, lines[4]);
    EXPECT_EQ(back.lines[LeftPage][0].utf8, "");
    EXPECT_EQ(back.lines[LeftPage][0].margin, 2);
    EXPECT_TRUE(back.lines[LeftPage][0].underlined);
    EXPECT_EQ(back.lines[LeftPage][1].text, "");
    EXPECT_EQ(back.lines[LeftPage][1].utf8, "\u00e9");
    EXPECT_FALSE(back.lines[LeftPage][1].underlined);
}

// A line of ideographs, kana or full-width forms is coded at once from each
// character's glyph: the glyphs the shaper gives for the line, one a
// character, none moved off its pen, each its em (its own advance, which the
// grid takes rather than the shaper's kerning) stretched to its two cells. A
// line with anything else goes glyph by glyph, as does one whose glyphs are
// narrower than an em (Hangul's, centred each in its cells). Laid out again,
// of characters found before, each line is coded alike.
TEST_F(PdfPrinterTest, ALineOfIdeographsIsCodedAsTheShaperSetsIt) {
    PdfFonts fonts;
    ASSERT_TRUE(PdfFontsOpen(fonts, ""));
    const std::vector<std::u32string> wide = {U"中文字",
                                              U"一二三四五六七八九十。",
                                              U"「ひらがな」カタカナ、",
                                              U"ＡＢＣ１２３！？",
                                              U"豈更車賈",
                                              U"国" + std::u32string(49, U'国')};
    for (int round = 0; round < 2; ++round)
        for (const std::u32string &text : wide) {
            std::string utf8;
            for (char32_t c : text)
                AppendUtf8(utf8, c);
            LaidLine laid;
            PdfLayOutLine(fonts, utf8, laid);
            ASSERT_TRUE(laid.plain) << utf8;
            ASSERT_GT(laid.wideFace, 0) << utf8;
            EXPECT_EQ(laid.cells, static_cast<int>(2 * text.size())) << utf8;
            const PdfFont &f = fonts.fonts[static_cast<std::size_t>(laid.wideFace)];
            std::vector<ShapedGlyph> shaped;
            ASSERT_TRUE(FontFaceShape(f.face, text.data(), text.size(), false, shaped));
            ASSERT_EQ(shaped.size(), text.size()) << utf8;
            std::string codes;
            for (const ShapedGlyph &s : shaped) {
                ASSERT_NE(f.indexOf[s.glyph], 0u) << utf8;
                const std::uint32_t use = f.indexOf[s.glyph] - 1;
                PdfAppendCode(codes, f, use);
                EXPECT_EQ(s.xOffset, 0) << utf8;
                EXPECT_EQ(s.yOffset, 0) << utf8;
                EXPECT_EQ(f.widths[use], PdfGlyphAdvance(f, s.glyph)) << utf8;
                EXPECT_EQ(std::lround(f.widths[use] * fonts.wideRatio), 2 * fonts.cellWidth)
                    << utf8;
            }
            EXPECT_EQ(laid.codes, codes) << utf8;
        }
    for (const char *other : {"中a", "中 文", "中\u3000文", "文\u0301", "한국어", ""}) {
        LaidLine laid;
        PdfLayOutLine(fonts, other, laid);
        EXPECT_EQ(laid.wideFace, 0) << other;
    }
}

// An ideographic face cut down in parts and the parts joined holds every
// glyph of the face cut down whole, each under its CID with the same
// outline, and no other but the first glyph of each font DICT.
TEST_F(PdfPrinterTest, AFaceCutDownInPartsJoinsToTheFaceCutDownWhole) {
    FaceFile file;
    FontFace face{};
    if (!FindFaceFor(U'中', "", file) || !FontFaceLoad(face, file.path, file.index) ||
        !face.cidKeyed) {
        FontFaceFree(face);
        GTEST_SKIP() << "no CID-keyed face has ideographs (fonts-noto-cjk)";
    }
    std::vector<std::uint16_t> glyphs;
    for (char32_t c = 0x4E00; c < 0x4E00 + 3000; c += 3)
        glyphs.push_back(FontFaceGlyph(face, c));
    std::string whole;
    ASSERT_TRUE(FontFaceSubset(face, glyphs, {}, whole));
    ASSERT_TRUE(FontFaceBareCff(whole));
    std::vector<std::string> parts(3);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::vector<std::uint16_t> some(
            glyphs.begin() + static_cast<long>(p * 400),
            p == 2 ? glyphs.end() : glyphs.begin() + static_cast<long>(p * 400 + 400));
        ASSERT_TRUE(FontFaceCutPart(face, some, parts[p]));
    }
    std::string joined;
    ASSERT_TRUE(CffJoin(parts, joined));
    const auto read = [](const std::string &cff, std::vector<std::uint16_t> &cids,
                         std::vector<std::string> &charStrings) {
        return CffCharStrings(reinterpret_cast<const unsigned char *>(cff.data()), cff.size(), cids,
                              charStrings);
    };
    std::vector<std::uint16_t> wholeCids, joinedCids;
    std::vector<std::string> wholeGlyphs, joinedGlyphs;
    ASSERT_TRUE(read(whole, wholeCids, wholeGlyphs));
    ASSERT_TRUE(read(joined, joinedCids, joinedGlyphs));
    std::size_t j = 0, extra = 0;
    for (std::size_t w = 0; w < wholeCids.size(); ++w) {
        while (j < joinedCids.size() && joinedCids[j] < wholeCids[w]) {
            ++j;
            ++extra;
        }
        ASSERT_LT(j, joinedCids.size()) << "CID " << wholeCids[w];
        ASSERT_EQ(joinedCids[j], wholeCids[w]);
        EXPECT_EQ(joinedGlyphs[j], wholeGlyphs[w]) << "CID " << wholeCids[w];
        ++j;
    }
    extra += joinedCids.size() - j;
    EXPECT_LE(extra, face.fontDictGlyphs.size());
    // A part cut short, or no part, does not join, and leaves out as it was.
    std::string none = "unchanged";
    EXPECT_FALSE(CffJoin({parts[0], parts[1].substr(0, parts[1].size() / 2)}, none));
    EXPECT_FALSE(CffJoin({}, none));
    EXPECT_EQ(none, "unchanged");
    FontFaceFree(face);
}

// A face is cut down on a thread while the sides are drawn, from the glyphs
// used so far: an ideograph first used on the last side (pages 8 and 9 of
// 16), after that, is drawn all the same, as are those used before it.
TEST_F(PdfPrinterTest, AGlyphFirstUsedAfterItsFaceWasCutDownIsInTheFile) {
    PdfPrinter *p = PdfPrinterOpen(In("late.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, booklet::Sides(16, [](int page, int slot) {
             if (slot < 3 || slot > 40) return std::string();
             return std::string(page == 8 || page == 9 ? "国国国国" : "中中中中");
         }));
    ASSERT_TRUE(PdfPrinterClose(p));
    for (const int side : {1, 8}) { // pages 16 and 1; pages 8 and 9
        const std::string n = std::to_string(side), out = In("side" + n);
        int status = -1;
        ShellOutput("pdftoppm -f " + n + " -l " + n + " -r 30 -gray -singlefile " +
                        Quoted(In("late.pdf")) + " " + Quoted(out),
                    &status);
        ASSERT_EQ(status, 0);
        Gray g;
        ASSERT_TRUE(ReadPgm(out + ".pgm", g));
        const long inked = std::count_if(g.pixels.begin(), g.pixels.end(), [](char c) {
            return static_cast<unsigned char>(c) < 160;
        });
        EXPECT_GT(inked, 100) << "side " << side;
    }
}

// An ideographic face goes in cut down to its glyphs packed together, named
// by their CIDs: Poppler and MuPDF both find each glyph by its CID and draw
// the same page (a reader that took the codes for glyph numbers draws other
// glyphs, or none). Compared in blocks of 4 pixels at 50 dpi: the two agree
// within 4 or 5 levels a block, a page of other ideographs differs by 11.
TEST_F(PdfPrinterTest, IdeographsPackedByTheirCidsLookTheSameInEveryReader) {
    if (ShellOutput("command -v mutool").empty()) GTEST_SKIP() << "mupdf-tools is not installed";
    PdfPrinter *p = PdfPrinterOpen(In("cids.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, booklet::Sides(2, [](int page, int slot) {
             std::string line;
             for (int i = 0; i < 40; ++i) {
                 const char32_t c =
                     0x4E00 + static_cast<char32_t>(((page * 53 + slot) * 40 + i) * 7 % 20000);
                 line += {static_cast<char>(0xE0 | (c >> 12)),
                          static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))};
             }
             return slot >= 3 && slot <= 50 ? line : std::string();
         }));
    ASSERT_TRUE(PdfPrinterClose(p));
    EXPECT_NE(Slurp(In("cids.pdf")).find("/Subtype /CIDFontType0C"), std::string::npos);
    int status = -1;
    ShellOutput("pdftoppm -f 1 -l 1 -r 50 -gray -singlefile " + Quoted(In("cids.pdf")) + " " +
                    Quoted(In("poppler")) + " && mutool draw -q -r 50 -c gray -o " +
                    Quoted(In("mupdf.pgm")) + " " + Quoted(In("cids.pdf")) + " 1 2>/dev/null",
                &status);
    ASSERT_EQ(status, 0);
    Gray a, b;
    ASSERT_TRUE(ReadPgm(In("poppler.pgm"), a));
    ASSERT_TRUE(ReadPgm(In("mupdf.pgm"), b));
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    constexpr int K = 4;
    double difference = 0;
    long blocks = 0, inked = 0;
    for (int y = 0; y + K <= a.height; y += K)
        for (int x = 0; x + K <= a.width; x += K, ++blocks) {
            int sa = 0, sb = 0;
            for (int dy = 0; dy < K; ++dy)
                for (int dx = 0; dx < K; ++dx) {
                    const std::size_t i = std::size_t(y + dy) * a.width + x + dx;
                    sa += static_cast<unsigned char>(a.pixels[i]);
                    sb += static_cast<unsigned char>(b.pixels[i]);
                }
            difference += std::abs(sa - sb) / double(K * K);
            inked += sa < 200 * K * K;
        }
    EXPECT_GT(inked, blocks / 10); // the pages hold their ideographs
    EXPECT_LT(difference / blocks, 7);
}

// kill -9 of the program and its renderer together (each has a group of its
// own), at moments across four long texts printed into an existing PDF: the
// first print replaces it, each later one adds a revision. Whatever was
// under way, the name holds a whole PDF. A kill between a revision's link
// and its rename may leave the revision under its hidden name; the next run
// clears it, even while the killed renderer is a zombie nobody reaps.
TEST_F(BookletPdf, KilledWithItsRendererThePdfAtTheNameIsAlwaysWhole) {
    std::string text;
    for (int l = 0; l < 850 * 53; ++l)
        text += Utf8ToCp866("строка " + std::to_string(l) + " длинного текста ║ text\r\n");
    for (int k = 1; k <= 4; ++k)
        std::ofstream(In("t" + std::to_string(k) + ".txt"), std::ios::binary) << text;
    Print(FivePageText());
    const auto before = Names(dir_);
    for (const int delayMs : {40, 55, 70, 85, 100, 120, 150, 190, 240, 300}) {
        const pid_t print =
            StartInOwnGroup("cd " + Quoted(dir_.string()) + " && exec " + Quoted(PFBK_BINARY) +
                            " --print=all --printer=book.pdf t1.txt t2.txt "
                            "t3.txt t4.txt </dev/null >/dev/null 2>&1");
        ASSERT_GT(print, 0);
        KillGroupAt(print, std::chrono::milliseconds(delayMs), true);
        EXPECT_TRUE(QpdfChecks(In("book.pdf"))) << delayMs << " ms";
        auto names = Names(dir_);
        std::erase(names, std::string("PAMFLEXP.$@$")); // the page store: a kill leaves it
        std::erase_if(names,
                      [](const std::string &n) { return n.rfind(".book.pdf.pfbk", 0) == 0; });
        EXPECT_EQ(names, before) << delayMs << " ms";
    }
    Print(FivePageText());
    EXPECT_EQ(Names(dir_), before);
}

// Two runs into one PDF: the second waits, saying so, until the first has
// let the PDF go, and then its own first print replaces it.
TEST_F(BookletPdf, ASecondRunWaitsForThePdfAndThenReplacesIt) {
    const std::string path = Print();
    PdfPrinter *first = PdfPrinterOpen(path);
    ASSERT_NE(first, nullptr);
    Feed(first, Sides(4, "first"));
    ASSERT_TRUE(PdfPrinterComplete(first));
    std::ofstream(In("five.txt"), std::ios::binary) << FivePageText();
    const std::string said = In("said");
    ShellOutput("cd " + Quoted(dir_.string()) + " && (" + Quoted(PFBK_BINARY) +
                " --print=all --printer=book.pdf five.txt </dev/null >" + Quoted(said) +
                " 2>&1; echo $? >" + Quoted(In("status")) + ") </dev/null >/dev/null 2>&1 &");
    // It waits: it says so, and the PDF stays the first run's.
    WaitUntil([&] { return Slurp(said).find("жду") != std::string::npos; }, 10000);
    EXPECT_NE(Slurp(said).find("book.pdf пишет другой запуск программы; жду, пока он закончит"),
              std::string::npos)
        << Slurp(said);
    Feed(first, Sides(4, "first again"));
    ASSERT_TRUE(PdfPrinterComplete(first));
    EXPECT_EQ(PageCount(path), 4);
    ASSERT_TRUE(PdfPrinterClose(first));
    WaitUntil([&] { return !Slurp(In("status")).empty(); }, 10000);
    EXPECT_EQ(Slurp(In("status")), "0\n");
    EXPECT_TRUE(QpdfChecks(path));
    const std::string text = ShellOutput("pdftotext " + Quoted(path) + " -");
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("Привет, мир!"), std::string::npos);

    // Where it must not wait (the screen), the PDF is busy.
    first = PdfPrinterOpen(path);
    ASSERT_NE(first, nullptr);
    errno = 0;
    EXPECT_EQ(PdfPrinterOpen(path), nullptr);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(PdfPrinterClose(first));
    PdfPrinter *again = PdfPrinterOpen(path);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(PdfPrinterClose(again));
}

// Between two commands of one run the PDF's name becomes a link to one of
// the run's texts, or to some other file: the next command refuses it,
// names it, and changes none of them.
TEST_F(BookletPdf, ALinkPutAtThePdfsNameBetweenCommandsIsRefused) {
    for (const std::string target : {"t1.txt", "t3.txt", "victim.txt"}) {
        SCOPED_TRACE(target);
        const std::string t1 = FivePageText(), t3 = FivePageText() + "t3\r\n";
        std::ofstream(In("t1.txt"), std::ios::binary) << t1;
        std::ofstream(In("t3.txt"), std::ios::binary) << t3;
        std::ofstream(In("victim.txt")) << "precious notes";
        fs::remove(In("book.pdf"));
        const std::string fifo = In("stdin");
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string said = In("said");
        fs::remove(In("status"));
        ShellOutput("cd " + Quoted(dir_.string()) + " && (" + Quoted(PFBK_BINARY) +
                    " --print=all --printer=book.pdf t1.txt - t3.txt <" + Quoted(fifo) + " >" +
                    Quoted(said) + " 2>&1; echo $? >" + Quoted(In("status")) +
                    ") >/dev/null 2>&1 &");
        const int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        // The first text is printed (the PDF has its name only when whole);
        // the run waits for standard input.
        WaitUntil([&] { return fs::exists(In("book.pdf")); }, 10000);
        ASSERT_TRUE(QpdfChecks(In("book.pdf")));
        fs::remove(In("book.pdf"));
        fs::create_symlink(target, In("book.pdf"));
        const std::string piped = FivePageText();
        ASSERT_EQ(write(writer, piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
        close(writer);
        WaitUntil([&] { return !Slurp(In("status")).empty(); }, 10000);
        EXPECT_EQ(Slurp(In("status")), "3\n") << Slurp(said);
        EXPECT_TRUE(Slurp(In("t1.txt")) == t1);
        EXPECT_TRUE(Slurp(In("t3.txt")) == t3);
        EXPECT_EQ(Slurp(In("victim.txt")), "precious notes");
        EXPECT_TRUE(fs::is_symlink(In("book.pdf")));
        if (target == "victim.txt")
            EXPECT_NE(Slurp(said).find(In("victim.txt") + " - не PDF, и заменять его нельзя"),
                      std::string::npos)
                << Slurp(said);
        else
            EXPECT_NE(Slurp(said).find("на его месте текст этого запуска"), std::string::npos)
                << Slurp(said);
    }
}

// --- The printer destination ------------------------------------------------

TEST_F(PdfPrinterTest, NothingPrintedLeavesNoNewFileAndAnOldOneUntouched) {
    PdfPrinter *p = PdfPrinterOpen(In("new.pdf"));
    ASSERT_NE(p, nullptr);
    // Made without a name, so a bad place is known at once and nothing is
    // left; only the mark that locks the name is there while it is open.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{".new.pdf.pfbk-lock"});
    EXPECT_TRUE(PdfPrinterClose(p));
    EXPECT_TRUE(Names(dir_).empty());
    // One a run that was killed left goes at the next start.
    std::ofstream(In(".new.pdf.pfbk-lock"));
    PdfPrinterClearLeftovers(In("new.pdf"));
    EXPECT_TRUE(Names(dir_).empty());

    std::ofstream(In("old.pdf")) << "%PDF-old";
    p = PdfPrinterOpen(In("old.pdf"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(PdfPrinterComplete(p));
    EXPECT_TRUE(PdfPrinterClose(p));
    EXPECT_EQ(Slurp(In("old.pdf")), "%PDF-old");
}

TEST_F(PdfPrinterTest, APlaceThatCannotBeWrittenIsNotReady) {
    EXPECT_EQ(PdfPrinterOpen(In("no/such/dir/book.pdf")), nullptr);
    EXPECT_EQ(PdfPrinterOpen(dir_.string()), nullptr);
    fs::create_directory(In("ro"));
    fs::permissions(In("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(PdfPrinterOpen(In("ro/book.pdf")), nullptr);
    }
    EXPECT_FALSE(PdfPrinterWriteSide(nullptr, SheetSide{}));
}

// A device that takes nothing (a full disk): the writes start failing once
// the renderer finds out, and stay failed, with the reason; the device
// itself is left alone. The sides go as fast as they can, so that the
// renderer gives up with some of them still unread.
TEST_F(PdfPrinterTest, AFullDiskMakesTheWritesFail) {
    PdfPrinter *p = PdfPrinterOpen("/dev/full");
    ASSERT_NE(p, nullptr);
    const SheetSide side = booklet::Sides(1, [](int, int) { return std::string("x"); })[0];
    EXPECT_TRUE(WaitUntil([&] {
        for (int i = 0; i < 100; ++i)
            if (!PdfPrinterWriteSide(p, side)) return true;
        return false;
    }));
    EXPECT_EQ(PdfPrinterError(p), ENOSPC); // the reason the print names
    EXPECT_FALSE(PdfPrinterWriteSide(p, side));
    EXPECT_FALSE(PdfPrinterClose(p));
    EXPECT_TRUE(fs::exists("/dev/full"));
}

// The PDF is whole at the end of every print command, while the program
// still runs, and holds whole sheets: a command of one side gets its blank
// back, so the next command starts on a front. A later command adds its
// sides as an update, in new glyphs too.
TEST_F(PdfPrinterTest, EachPrintCommandLeavesACompletePdfOfWholeSheets) {
    const std::string path = In("runs.pdf");
    PdfPrinter *p = PdfPrinterOpen(path);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(PdfPrinterComplete(p)); // nothing printed yet: no file to make
    EXPECT_FALSE(fs::exists(path));
    Feed(p, Sides(1, "first"));
    ASSERT_TRUE(PdfPrinterComplete(p));
    EXPECT_EQ(PageCount(path), 2);
    EXPECT_TRUE(QpdfChecks(path));

    Feed(p, Sides(4, "второй"));
    ASSERT_TRUE(PdfPrinterComplete(p));
    EXPECT_EQ(PageCount(path), 4);
    EXPECT_TRUE(QpdfChecks(path));
    const std::string text = ShellOutput("pdftotext " + Quoted(path) + " -");
    EXPECT_NE(text.find("first 1-3"), std::string::npos);
    const std::string third = ShellOutput("pdftotext -f 3 -l 3 " + Quoted(path) + " -");
    EXPECT_NE(third.find("второй 1-3"), std::string::npos);
    const auto size = fs::file_size(path);
    ASSERT_TRUE(PdfPrinterClose(p));
    EXPECT_EQ(fs::file_size(path), size); // nothing new to add at the end
}

// A second print command with ideographs of its own joins the face's parts
// again, those the first one cut down among them: both commands' pages give
// back their text and are drawn.
TEST_F(PdfPrinterTest, ASecondCommandsIdeographsJoinTheFirstOnes) {
    const std::string path = In("two.pdf");
    PdfPrinter *p = PdfPrinterOpen(path);
    ASSERT_NE(p, nullptr);
    const auto line = [](char32_t from) {
        std::string s;
        for (char32_t c = from; c < from + 40; ++c)
            AppendUtf8(s, c);
        return s;
    };
    for (const char32_t from : {0x4E00, 0x6000}) {
        Feed(p, booklet::Sides(1, [&](int page, int slot) {
                 return slot >= 3 && slot < 23 ? line(from + (page * 20 + slot) * 40)
                                               : std::string();
             }));
        ASSERT_TRUE(PdfPrinterComplete(p));
        EXPECT_TRUE(QpdfChecks(path));
    }
    ASSERT_TRUE(PdfPrinterClose(p));
    for (const int page : {1, 3}) {
        const std::string n = std::to_string(page);
        const std::string text =
            ShellOutput("pdftotext -f " + n + " -l " + n + " " + Quoted(path) + " -");
        EXPECT_NE(text.find(line(page == 1 ? 0x4E00 + 23 * 40 : 0x6000 + 23 * 40).substr(0, 9)),
                  std::string::npos)
            << page;
        int status = -1;
        ShellOutput("pdftoppm -f " + n + " -l " + n + " -r 30 -gray -singlefile " + Quoted(path) +
                        " " + Quoted(In("page" + n)),
                    &status);
        ASSERT_EQ(status, 0);
        Gray g;
        ASSERT_TRUE(ReadPgm(In("page" + n + ".pgm"), g));
        EXPECT_GT(std::count_if(g.pixels.begin(), g.pixels.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 160; }),
                  1000)
            << page;
    }
}

// Between two print commands the PDF is moved, removed, emptied or replaced
// by someone else: the second command makes a new PDF at the name with its
// own sides, and the file the first one wrote is left as it was; what
// another wrote there that is no PDF is not replaced at all.
TEST_F(PdfPrinterTest, APdfChangedBetweenCommandsIsBegunAgainAndTheOldFileLeftAlone) {
    const std::string path = In("book.pdf");
    for (const std::string change : {"rm", "truncate -s 0", "mv", "cp other"}) {
        SCOPED_TRACE(change);
        PdfPrinter *p = PdfPrinterOpen(path);
        ASSERT_NE(p, nullptr);
        Feed(p, Sides(4, "first"));
        ASSERT_TRUE(PdfPrinterComplete(p));
        const std::string first = Slurp(path);
        std::ofstream(In("other")) << "someone else's";
        if (change == "mv")
            fs::rename(path, In("moved.pdf"));
        else if (change == "cp other")
            fs::copy_file(In("other"), path, fs::copy_options::overwrite_existing);
        else
            ShellOutput(change + " " + Quoted(path));
        if (change == "cp other") {
            EXPECT_FALSE(PdfPrinterWriteSide(p, Sides(4, "second")[0]));
            EXPECT_EQ(PdfPrinterError(p), EEXIST);
            EXPECT_FALSE(PdfPrinterClose(p));
            EXPECT_EQ(Slurp(path), "someone else's");
            continue;
        }
        Feed(p, Sides(4, "second"));
        ASSERT_TRUE(PdfPrinterComplete(p));
        ASSERT_TRUE(PdfPrinterClose(p));
        EXPECT_TRUE(QpdfChecks(path));
        EXPECT_EQ(PageCount(path), 2);
        const std::string text = ShellOutput("pdftotext " + Quoted(path) + " -");
        EXPECT_NE(text.find("second 1-3"), std::string::npos);
        EXPECT_EQ(text.find("first"), std::string::npos);
        if (change == "mv") {
            EXPECT_TRUE(Slurp(In("moved.pdf")) == first);
        }
        EXPECT_EQ(Slurp(In("other")), "someone else's");
        fs::remove(In("moved.pdf"));
    }
}

// The renderer dies (here: killed) during the second command: the print
// fails, and the file is left at its first revision, byte for byte.
TEST_F(PdfPrinterTest, ARendererKilledInTheSecondCommandLeavesTheFirstRevision) {
    const std::string path = In("book.pdf");
    PdfPrinter *p = PdfPrinterOpen(path);
    ASSERT_NE(p, nullptr);
    Feed(p, Sides(4, "first"));
    ASSERT_TRUE(PdfPrinterComplete(p));
    const std::string first = Slurp(path);
    // Most of a long second command, then the renderer (this process's only
    // child) is killed.
    const std::vector<SheetSide> second = Sides(200, "second");
    Feed(p, {second.begin(), second.begin() + 50});
    std::istringstream children(Slurp("/proc/self/task/" + std::to_string(getpid()) + "/children"));
    pid_t renderer = 0;
    ASSERT_TRUE(children >> renderer);
    kill(renderer, SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return !PdfPrinterWriteSide(p, second[50]); }));
    EXPECT_FALSE(PdfPrinterClose(p));
    EXPECT_TRUE(Slurp(path) == first);
    EXPECT_TRUE(QpdfChecks(path));
}

// Without unnamed files: the new PDF has its hidden name until its first
// revision is complete, then the PDF's own, replacing the old one; a print
// that fails leaves neither.
TEST_F(PdfPrinterTest, WithoutUnnamedFilesANewPdfIsHiddenUntilComplete) {
    PdfPrinterUseHiddenNames(true);
    const std::string path = In("book.pdf"), mine = ".book.pdf.pfbk" + std::to_string(getpid());
    std::ofstream(path) << "%PDF-old";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    PdfPrinter *p = PdfPrinterOpen(path);
    ASSERT_NE(p, nullptr);
    // The hidden name has a random part, which nobody can make before it.
    auto names = Names(dir_);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "book.pdf");
    EXPECT_EQ(names[0].rfind(mine + "-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), mine.size() + 17) << names[0];
    Feed(p, Sides(4, "first"));
    EXPECT_EQ(Slurp(path), "%PDF-old");
    ASSERT_TRUE(PdfPrinterComplete(p));
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"book.pdf"});
    EXPECT_EQ(PageCount(path), 2);
    // The new PDF is no more readable than the one it replaced.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The next revision goes into a hidden copy, which then takes the name.
    Feed(p, Sides(4, "second"));
    EXPECT_EQ(Names(dir_).size(), 2u);
    EXPECT_EQ(PageCount(path), 2);
    ASSERT_TRUE(PdfPrinterComplete(p));
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"book.pdf"});
    EXPECT_EQ(PageCount(path), 4);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(PdfPrinterClose(p));

    // The renderer killed before anything was complete: the hidden file goes.
    p = PdfPrinterOpen(path);
    ASSERT_NE(p, nullptr);
    const std::string first = Slurp(path);
    std::istringstream children(Slurp("/proc/self/task/" + std::to_string(getpid()) + "/children"));
    pid_t renderer = 0;
    ASSERT_TRUE(children >> renderer);
    kill(renderer, SIGKILL);
    EXPECT_FALSE(PdfPrinterClose(p));
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"book.pdf"});
    EXPECT_TRUE(Slurp(path) == first);
    PdfPrinterUseHiddenNames(false);
}

// A renderer started before its PDF is known takes the job of the first one
// opened, its options, file and directory handed over, also where the new file goes
// under a hidden name; let go without a job, it ends and leaves nothing.
TEST_F(PdfPrinterTest, ARendererStartedEarlyTakesTheFirstJobOrEndsWithoutATrace) {
    PdfPrinterStartEarly();
    PdfPrinterDropEarly();
    PdfPrinterDropEarly(); // nothing left to let go
    EXPECT_TRUE(Names(dir_).empty());
    EXPECT_EQ(Slurp("/proc/self/task/" + std::to_string(getpid()) + "/children"), "");
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden name" : "unnamed file");
        PdfPrinterUseHiddenNames(hidden);
        const std::string path = In(hidden ? "hidden.pdf" : "early.pdf");
        PdfPrinterStartEarly();
        // The options reach the renderer, strings and all.
        PdfPrinterOptions o;
        o.paper = PaperSize::Letter;
        o.duplex = DuplexMode::Long;
        o.title = "Ранний";
        o.language = "ru";
        PdfPrinter *p = PdfPrinterOpen(path, o);
        ASSERT_NE(p, nullptr);
        Feed(p, Sides(4, "early"));
        ASSERT_TRUE(PdfPrinterClose(p));
        EXPECT_EQ(PageCount(path), 2);
        EXPECT_TRUE(QpdfChecks(path));
        const std::string info = ShellOutput("pdfinfo " + Quoted(path));
        EXPECT_NE(info.find("792 x 612 pts (letter)"), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Ранний"), std::string::npos) << info;
        EXPECT_NE(Slurp(path).find("/DuplexFlipLongEdge"), std::string::npos);
        EXPECT_NE(ShellOutput("pdftotext " + Quoted(path) + " -").find("early 1-3"),
                  std::string::npos);
        PdfPrinterUseHiddenNames(false);
    }
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"early.pdf", "hidden.pdf"}));
}

// Where a file system has no unnamed files, a new PDF is made under a
// hidden name; what a run that died left so is removed at the next start,
// and only that.
TEST_F(PdfPrinterTest, HiddenFilesOfRunsThatDiedAreRemoved) {
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string mine = ".book.pdf.pfbk" + std::to_string(getpid()) + "-0123456789abcdef";
    const std::string theirs = ".book.pdf.pfbk" + std::to_string(dead) + "-00ff00ff00ff00ff";
    const std::string other = ".other.pdf.pfbk" + std::to_string(dead) + "-00ff00ff00ff00ff";
    const std::string notOurs = ".book.pdf.pfbk" + std::to_string(dead) + "-notours";
    for (const std::string &name : {mine, theirs, other, notOurs})
        std::ofstream(In(name)) << "x";
    PdfPrinterClearLeftovers(In("book.pdf"));
    std::vector<std::string> left = {notOurs, mine, other};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(dir_), left);
}

// Whatever the lines hold (bytes that are no UTF-8, control codes, marks
// with nothing to stand on, bidirectional controls, characters no font has,
// a margin past the page), the PDF comes out whole and every reader takes it.
TEST_F(PdfPrinterTest, AnyLinesMakeAValidPdf) {
    std::mt19937 rng(9);
    const char *pieces[] = {"\xD7\x90",         "\xCC\x81",     "\xE2\x80\x8F", "\xE2\x80\xAE",
                            "\xF0\x9F\x98\x80", "\xEF\xB8\x8F", "\xE4\xB8\xAD", "\xF3\xA0\x80\x81",
                            "\xE0\xA4\xBF",     "\xD8\xB9"};
    std::vector<SheetSide> sides = booklet::Sides(40, [&rng, &pieces](int, int) {
        std::string line;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i)
            line += rng() % 3 == 0 ? std::string(pieces[rng() % 10])
                                   : std::string(1, static_cast<char>(rng() % 256));
        return line;
    });
    for (SheetSide &s : sides)
        for (auto &page : s.lines)
            for (SideLine &l : page) {
                l.margin = static_cast<std::uint8_t>(rng() % 7 == 0 ? rng() % 256 : 0);
                l.underlined = rng() % 11 == 0;
            }
    PdfPrinter *p = PdfPrinterOpen(In("noise.pdf"));
    ASSERT_NE(p, nullptr);
    Feed(p, sides);
    ASSERT_TRUE(PdfPrinterClose(p));
    EXPECT_EQ(PageCount(In("noise.pdf")), 20);
    EXPECT_TRUE(QpdfChecks(In("noise.pdf")));
    int status = -1;
    ShellOutput("pdftotext " + Quoted(In("noise.pdf")) + " /dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
}

// The program dies (here: killed) in the middle of a side. The PDF is still
// complete, with every side whose form feed was sent.
TEST_F(PdfPrinterTest, ThePdfSurvivesTheProgram) {
    // Orphaned renderers come to this process, so the test can wait for them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::vector<SheetSide> sides = booklet::Sides(8, [](int page, int slot) {
        return "page " + std::to_string(page) + " line " + std::to_string(slot);
    });
    const std::string path = In("cut.pdf");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PdfPrinter *p = PdfPrinterOpen(path);
        for (int s = 0; p && s < 2; ++s)
            PdfPrinterWriteSide(p, sides[static_cast<std::size_t>(s)]);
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
