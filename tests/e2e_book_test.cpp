// The booklet as a reader holds it, from the real program: type that fits
// the text, mirrored margins, one size per print, head fields, booklet sizes,
// creep and fold marks in the PDF, and a dot-matrix stream whose margin never
// runs over the fold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "output/escp/escp_interpreter.h"
#include "settings/settings.h"
#include "support/temp_tree.h"
#include "tests/support/shell.h"

namespace {

constexpr double Mm = 72 / 25.4;
constexpr double A4Width = 841.89, A4Height = 595.28;

std::string Quoted(const std::string &s) {
    return "'" + s + "'";
}

// Lines of exactly `width` characters (a letter at both ends), made of
// Russian words, `pages` pages of 53 lines.
std::string TextOf(int width, int pages, unsigned seed = 1) {
    static const char *const words[] = {"съешь", "же",    "ещё", "этих",  "мягких", "булок",
                                        "да",    "выпей", "чаю", "книга", "поле"};
    std::mt19937 rng(seed);
    std::string text;
    for (int l = 0; l < pages * 53; ++l) {
        std::string line;
        for (;;) {
            const std::string w = Utf8ToCp866(words[rng() % 11]);
            if (line.size() + w.size() + 1 > static_cast<std::size_t>(width) - 1) break;
            line += (line.empty() ? "" : " ") + w;
        }
        line.resize(static_cast<std::size_t>(width) - 1, ' ');
        text += line + Utf8ToCp866("ю") + "\r\n";
    }
    return text;
}

// A word as Poppler places it, in points from the page's top left corner.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

class Book : public ::testing::Test {
  protected:
    std::string In(const std::string &name) const { return tree.root + "/" + name; }

    // Writes the text and the settings, runs pfbk --print=WHAT into the
    // destination; gives the exit status.
    int Print(const std::string &name, const std::string &text, const std::string &options,
              const std::string &what = "all", const std::string &printer = "book.pdf") {
        std::ofstream(In(name), std::ios::binary) << text;
        std::uint8_t file[SettingsFileSize];
        BuildSettingsFile(settings, file);
        std::ofstream(In("PFBK.SET"), std::ios::binary)
            .write(reinterpret_cast<const char *>(file), sizeof file);
        int status = -1;
        said = ShellOutput("cd " + Quoted(tree.root) + " && " + Quoted(PFBK_BINARY) + " " +
                               options + " --print=" + what + " --printer=" + printer + " " + name +
                               " </dev/null 2>&1",
                           &status);
        return status;
    }
    std::string Pdf() const { return In("book.pdf"); }

    std::vector<Word> Words(int side) const {
        const std::string n = std::to_string(side);
        const std::string html =
            ShellOutput("pdftotext -bbox -f " + n + " -l " + n + " " + Quoted(Pdf()) + " -");
        std::vector<Word> words;
        for (std::size_t at = 0; (at = html.find("<word xMin=\"", at)) != std::string::npos;) {
            Word w{};
            std::sscanf(html.c_str() + at,
                        "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.xMin,
                        &w.yMin, &w.xMax, &w.yMax);
            const std::size_t from = html.find('>', at) + 1, to = html.find("</word>", from);
            w.text = html.substr(from, to - from);
            words.push_back(w);
            at = to;
        }
        return words;
    }
    std::string TextOfSide(int side) const {
        const std::string n = std::to_string(side);
        return ShellOutput("pdftotext -layout -f " + n + " -l " + n + " " + Quoted(Pdf()) + " -");
    }
    int Sides() const {
        const std::string info = ShellOutput("pdfinfo " + Quoted(Pdf()));
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }

    TempTree tree{"pfbk-book"};
    SettingsRecord settings = [] {
        SettingsRecord s;
        SetDefaultSettings(s);
        return s;
    }();
    std::string said;
};

// Whether the words stand in the text, followed by no further digit.
bool HasWords(const std::string &text, const std::string &words) {
    for (std::size_t at = 0; (at = text.find(words, at)) != std::string::npos; ++at) {
        const std::size_t end = at + words.size();
        if (end == text.size() || text[end] < '0' || text[end] > '9') return true;
    }
    return false;
}

// The width of one character of a side's words, in points: the type's size.
double CellWidth(const std::vector<Word> &words) {
    std::vector<double> cells;
    for (const Word &w : words) {
        const std::size_t n = Utf8ToCp866(w.text).size();
        if (n >= 4) cells.push_back((w.xMax - w.xMin) / static_cast<double>(n));
    }
    if (cells.empty()) return 0;
    std::sort(cells.begin(), cells.end());
    return cells[cells.size() / 2];
}

// Where the words of each page of a side lie, in points.
struct PageBox {
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
};
void BoxesOf(const std::vector<Word> &words, PageBox (&box)[2], double width = A4Width) {
    for (const Word &w : words) {
        PageBox &b = box[w.xMin >= width / 2];
        b.left = std::min(b.left, w.xMin), b.right = std::max(b.right, w.xMax);
        b.top = std::min(b.top, w.yMin), b.bottom = std::max(b.bottom, w.yMax);
    }
}

TEST_F(Book, ShortLinesAreSetLargerInMirroredMarginsThatTheBlockFills) {
    ASSERT_EQ(Print("W100.TXT", TextOf(100, 8), ""), 0) << said;
    const double cell100 = CellWidth(Words(1));
    ASSERT_EQ(Print("W72.TXT", TextOf(72, 8), ""), 0) << said;
    const double cell72 = CellWidth(Words(1));
    EXPECT_GE(cell72 / cell100, 1.2) << cell72 << " against " << cell100;
    for (int side = 1; side <= 4; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        PageBox b[2];
        BoxesOf(Words(side), b);
        const double fold = A4Width / 2;
        const double outer[2] = {b[0].left, A4Width - b[1].right};
        const double inner[2] = {fold - b[0].right, b[1].left - fold};
        EXPECT_NEAR(outer[0], outer[1], 1.5 * Mm);
        EXPECT_NEAR(inner[0], inner[1], 1.5 * Mm);
        for (const PageBox &p : b) {
            for (double m : {p.top, A4Height - p.bottom})
                EXPECT_GE(m, 10 * Mm);
            const bool high = p.bottom - p.top >= 0.72 * A4Height;
            const bool wide = p.right - p.left >= 0.85 * (A4Width / 2 - 20 * Mm);
            EXPECT_TRUE(high || wide)
                << (p.bottom - p.top) / Mm << " mm high, " << (p.right - p.left) / Mm << " mm wide";
        }
        for (double m : {outer[0], outer[1], inner[0], inner[1]})
            EXPECT_GE(m, 10 * Mm);
    }
    // The PDF says what it is: the text's name, when, and its language.
    const std::string info = ShellOutput("pdfinfo " + Quoted(Pdf()));
    EXPECT_NE(info.find("Title:           W72.TXT"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;
    const std::string json = ShellOutput("qpdf --json " + Quoted(Pdf()));
    EXPECT_NE(json.find("\"/Lang\": \"u:ru\""), std::string::npos);
}

// One line of 100 columns on page 8 of 12 sets every side at its size,
// those printed before it included.
TEST_F(Book, OneWideLineSetsEverySideOfThePrintAlike) {
    std::string text = TextOf(60, 12);
    std::size_t at = 0;
    for (int l = 0; l < 7 * 53 + 20; ++l)
        at = text.find("\r\n", at) + 2;
    text.replace(at, text.find("\r\n", at) - at, std::string(99, 'x') + "y");
    ASSERT_EQ(Print("T12.TXT", text, ""), 0) << said;
    ASSERT_EQ(Sides(), 6);
    const double first = CellWidth(Words(1));
    for (int side = 2; side <= 6; ++side)
        EXPECT_NEAR(CellWidth(Words(side)), first, first * 0.01) << "side " << side;
    PageBox b[2];
    BoxesOf(Words(1), b);
    EXPECT_GE(b[0].left, 10 * Mm);
}

TEST_F(Book, HeadFieldsNameTheTextItsPagesAndTheDate) {
    settings.HeadText.assign("%f: " + std::string(1, NumberPlaceholder) + " / %n (%d)");
    settings.HeadAlign = 1;
    ASSERT_EQ(Print("W72.TXT", TextOf(72, 8), ""), 0) << said;
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%d.%m.%Y", std::localtime(&now));
    // Page 3 is on side 3 with page 6.
    const std::string side = TextOfSide(3);
    EXPECT_NE(side.find("W72.TXT: 3 / 8 (" + std::string(today) + ")"), std::string::npos) << side;
    // Right-aligned, the head ends where the lines do.
    const std::vector<Word> words = Words(3);
    double lineEnd = 0, headEnd = 0;
    for (const Word &w : words) {
        if (w.xMin >= A4Width / 2) continue; // page 6 on the left, page 3 on the right
        lineEnd = std::max(lineEnd, w.xMax);
        if (w.text == "(" + std::string(today) + ")") headEnd = w.xMax;
    }
    EXPECT_NEAR(headEnd, lineEnd, 1.0);
}

TEST_F(Book, BookletSizesAndBalancedBooklets) {
    settings.NumberPages = 1;
    const std::string text = TextOf(80, 43);
    struct Case {
        const char *option;
        int sides;
        const char *first[2]; // the pages of the first side
    } cases[] = {
        {"--booklet-pages=auto", 22, {"Page 24", "Page 1"}},
        {"--booklet-pages=8", 22, {"Page 8", "Page 1"}},
        {"", 22, {"Page 40", "Page 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(Print("B43.TXT", text, c.option, "booklets"), 0) << said;
        EXPECT_EQ(Sides(), c.sides);
        const std::string first = TextOfSide(1);
        for (const char *p : c.first)
            EXPECT_TRUE(HasWords(first, p)) << p << " in " << first;
    }
    // The last print was of 40 pages and the rest: side 21 has page 41.
    EXPECT_TRUE(HasWords(TextOfSide(21), "Page 41"));
    ASSERT_EQ(Print("B43.TXT", text, "--booklet-pages=auto", "booklets"), 0) << said;
    // Booklet 2 holds pages 25 to 43 and a blank: its first side has 25.
    EXPECT_TRUE(HasWords(TextOfSide(13), "Page 25"));
    // A word that is not a size is a clear message, and nothing is printed.
    for (const char *bad : {"--booklet-pages=42", "--booklet-pages=0", "--booklet-pages=204",
                            "--creep=-1", "--creep=2", "--creep=0.1mm"}) {
        EXPECT_EQ(Print("B43.TXT", text, bad, "booklets", "other.pdf"), 2) << bad;
        EXPECT_NE(said.find(std::string(bad).substr(0, std::string(bad).find('=') + 1)),
                  std::string::npos)
            << said;
        EXPECT_FALSE(std::ifstream(In("other.pdf")).good()) << bad;
    }
}

// A manual duplex into a PDF is printed one side to a sheet: the fronts,
// then the backs, with no blank page between them or after them, which
// would be a sheet of its own and put every back on the wrong front.
TEST_F(Book, AManualDuplexPdfHoldsTheFrontsThenTheBacksAndNoBlankSheet) {
    settings.NumberPages = 1;
    ASSERT_EQ(Print("M20.TXT", TextOf(80, 20), "--duplex=manual"), 0) << said;
    ASSERT_EQ(Sides(), 10);
    const std::pair<const char *, const char *> sides[] = {
        {"Page 20", "Page 1"}, {"Page 18", "Page 3"},  {"Page 16", "Page 5"}, {"Page 14", "Page 7"},
        {"Page 12", "Page 9"}, {"Page 10", "Page 11"}, {"Page 8", "Page 13"}, {"Page 6", "Page 15"},
        {"Page 4", "Page 17"}, {"Page 2", "Page 19"},
    };
    for (int i = 0; i < 10; ++i) {
        const std::string text = TextOfSide(i + 1);
        EXPECT_TRUE(HasWords(text, sides[i].first) && HasWords(text, sides[i].second))
            << "side " << i + 1 << ": " << text;
    }
}

// 40 pages, 10 sheets, paper of 0.2 mm: the innermost sheet's pages sit
// 1.8 mm nearer the fold than the outermost's, on both pages.
TEST_F(Book, CreepMovesTheInnerSheetsPagesTowardTheFold) {
    const std::string text = TextOf(90, 40);
    ASSERT_EQ(Print("C40.TXT", text, "--creep=0.2"), 0) << said;
    ASSERT_EQ(Sides(), 20);
    PageBox outer[2], inner[2];
    BoxesOf(Words(1), outer);
    BoxesOf(Words(19), inner);
    const double leftShift = (inner[0].left - outer[0].left) / Mm;
    const double rightShift = (outer[1].left - inner[1].left) / Mm;
    for (double shift : {leftShift, rightShift}) {
        EXPECT_GE(shift, 0.9);
        EXPECT_LE(shift, 2.7);
    }
    // Without it, every sheet's pages stand alike.
    ASSERT_EQ(Print("C40.TXT", text, ""), 0) << said;
    BoxesOf(Words(1), outer);
    PageBox same[2];
    BoxesOf(Words(19), same);
    EXPECT_NEAR(same[0].left, outer[0].left, 0.1);
}

struct Gray {
    int width = 0, height = 0;
    std::string pixels;
    int At(int x, int y) const {
        return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
    }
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

TEST_F(Book, FoldMarksOnlyWhenAskedForAtTheFoldsEnds) {
    constexpr int Dpi = 150;
    const std::string text = TextOf(100, 4);
    for (const bool marks : {true, false}) {
        SCOPED_TRACE(marks ? "--marks" : "no marks");
        ASSERT_EQ(Print("M.TXT", text, marks ? "--marks" : ""), 0) << said;
        ShellOutput("pdftoppm -f 1 -l 1 -r " + std::to_string(Dpi) + " -gray -singlefile " +
                    Quoted(Pdf()) + " " + Quoted(In("side")));
        Gray g;
        ASSERT_TRUE(ReadPgm(In("side.pgm"), g));
        const int tenMm = static_cast<int>(10 / 25.4 * Dpi);
        int top = 0, bottom = 0, elsewhere = 0;
        for (int x = g.width / 2 - 3; x <= g.width / 2 + 3; ++x)
            for (int y = 0; y < g.height; ++y) {
                const bool dark = g.At(x, y) < 128;
                top += dark && y < tenMm;
                bottom += dark && y >= g.height - tenMm;
                elsewhere += dark && y >= tenMm && y < g.height - tenMm;
            }
        EXPECT_EQ(top > 0, marks);
        EXPECT_EQ(bottom > 0, marks);
        EXPECT_EQ(elsewhere, 0) << "nothing on the fold between the marks";
    }
}

// The rows of a dot-matrix stream as the printer lays them out, in
// condensed columns from the sheet's left edge.
std::vector<std::string> RowsOf(const std::string &stream, unsigned long &lost) {
    std::vector<std::string> rows;
    lost = 0;
    EscpInterpreter p;
    static std::vector<EscpSheet> sheets;
    sheets.clear();
    EscpInit(
        p, [](void *, const EscpSheet &s) { sheets.push_back(s); }, nullptr);
    EscpFeed(p, reinterpret_cast<const std::uint8_t *>(stream.data()), stream.size());
    EscpFinish(p);
    lost = p.lostCharacters;
    for (const EscpSheet &s : sheets) {
        std::vector<std::pair<std::int32_t, std::string>> lines;
        for (const EscpRun &r : s.runs) {
            if (lines.empty() || lines.back().first != r.y) lines.push_back({r.y, std::string()});
            std::string &line = lines.back().second;
            const std::int32_t column = (r.x - EscpPaperOffset) / EscpCondensedPitch;
            for (std::uint32_t i = 0; i < r.length; ++i) {
                const std::size_t c = static_cast<std::size_t>(column) + i;
                if (line.size() <= c) line.resize(c + 1, ' ');
                line[c] = s.text[r.start + i];
            }
        }
        for (auto &l : lines)
            rows.push_back(l.second);
    }
    return rows;
}

// With a left margin of 10, long paragraphs wrap beside it: no row passes
// column 200, and no left page's line enters the right page's first 10
// columns. The cut rule keeps the old lines, which run over; a text whose
// lines fit beside the margin comes out the same under both rules.
TEST_F(Book, ALeftMarginNeverRunsOverTheFoldOrOffTheSheet) {
    settings.LeftMargin = 10;
    std::string paragraphs;
    for (int p = 0; p < 120; ++p) {
        std::string para;
        while (para.size() < 400)
            para += Utf8ToCp866("длинный абзац без переносов строк ");
        paragraphs += para + "\r\n";
    }
    auto overruns = [&](const std::string &stream, int &past200, int &intoRight) {
        unsigned long lost = 0;
        past200 = intoRight = 0;
        for (const std::string &row : RowsOf(stream, lost)) {
            past200 += row.size() > 200;
            for (std::size_t c = 100; c < 110 && c < row.size(); ++c)
                if (row[c] != ' ') {
                    ++intoRight;
                    break;
                }
        }
        past200 += lost > 0;
    };
    auto slurp = [&](const std::string &name) {
        std::ifstream in(In(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    int past200 = 0, intoRight = 0;
    ASSERT_EQ(Print("P.TXT", paragraphs, "--escp=9pin", "all", "out.prn"), 0) << said;
    overruns(slurp("out.prn"), past200, intoRight);
    EXPECT_EQ(past200, 0);
    EXPECT_EQ(intoRight, 0);
    ASSERT_EQ(Print("P.TXT", paragraphs, "--escp=9pin --long-lines=cut", "all", "out.prn"), 0)
        << said;
    overruns(slurp("out.prn"), past200, intoRight);
    EXPECT_GT(past200 + intoRight, 0) << "the cut rule keeps the lines as they were";

    const std::string fits = TextOf(90, 5);
    ASSERT_EQ(Print("F.TXT", fits, "--escp=9pin", "all", "wrap.prn"), 0) << said;
    ASSERT_EQ(Print("F.TXT", fits, "--escp=9pin --long-lines=cut", "all", "cut.prn"), 0) << said;
    EXPECT_EQ(slurp("wrap.prn"), slurp("cut.prn"));
    EXPECT_EQ(said.find("Перенесено"), std::string::npos) << said;
}

} // namespace
