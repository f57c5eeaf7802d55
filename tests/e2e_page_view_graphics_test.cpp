// The real binary on a pseudo-terminal that plays a graphics terminal: the
// Page View reaches it as kitty graphics or sixel at the terminal's own
// size in pixels, enlarged with +, and the menu comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/end_to_end.h"
#include "tests/support/picture_decoders.h"
#include "tests/support/processes.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/shell.h"
#include "tests/support/tmux.h"
#include "ui/graphics/png_file.h"
#include "ui/palette.h"

namespace {
const std::string Right = "\x1b[C", Down = "\x1b[B", Enter = "\r", Esc = "\x1b";

// Three pages of a text with Cyrillic and Latin words.
std::string SampleText() {
    std::string t;
    for (int i = 1; i <= 150; ++i)
        t += "Строка " + std::to_string(i) + ": КАК СДЕЛАТЬ КНИЖКУ, the quick brown fox\n";
    return t;
}

// From the menu bar after the About box: Текст, then Просмотр.
void OpenView(PtyProgram &p) {
    ASSERT_TRUE(PtyWaitFor(p, "Pamflex Printing", 0, 5000)) << p.output;
    PtyType(p, Enter);
    ASSERT_TRUE(PtyWaitFor(p, "екст", 0, 3000)); // its first letter stands out
    for (const std::string &k : {Right, Down, Down, Down}) {
        PtyType(p, k);
        PtyWaitFor(p, "", 0, 150); // the menu moves
    }
    PtyType(p, Enter);
}

// RGB pixels of a picture, with its width.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Type's edges are greys: dark and light are told at half.
    bool Dark(int x, int y) const {
        const unsigned char *c = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return c[0] < 0x80 && c[1] < 0x80 && c[2] < 0x80;
    }
    bool Light(int x, int y) const {
        const unsigned char *c = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return c[0] >= 0x80 && c[1] >= 0x80 && c[2] >= 0x80;
    }
    bool White(int x, int y) const {
        const unsigned char *c = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return c[0] == 0xFF && c[1] == 0xFF && c[2] == 0xFF;
    }
    // The widest run of white on any row: the page area.
    int PageWidth() const {
        int best = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0, run = 0; x < w; ++x)
                best = std::max(best, run = White(x, y) ? run + 1 : 0);
        return best;
    }
    // Dark pixels with light on a side: the edges of the page's text.
    int TextPixels() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 1; x + 1 < w; ++x)
                n += Dark(x, y) && (Light(x - 1, y) || Light(x + 1, y));
        return n;
    }
};

Picture FromColours(int w, int h, const std::vector<int> &px) {
    Picture p{w, h, std::vector<unsigned char>(px.size() * 3)};
    for (std::size_t i = 0; i < px.size(); ++i) {
        const Rgb c = px[i] < 0 ? Rgb{0, 0, 0} : PictureRgb(static_cast<std::uint8_t>(px[i]));
        p.rgb[i * 3] = c.r;
        p.rgb[i * 3 + 1] = c.g;
        p.rgb[i * 3 + 2] = c.b;
    }
    return p;
}

// The next kitty picture after from, once complete; from moves past it.
bool NextKittyPicture(PtyProgram &p, std::size_t &from, Picture &pic) {
    if (!PtyWaitFor(p, "\x1b_Ga=T", from, 5000)) return false;
    const std::size_t at = p.output.find("\x1b_Ga=T", from);
    if (!PtyWaitFor(p, "m=0;", at, 5000)) return false;
    const std::size_t last = p.output.find("m=0;", at);
    if (!PtyWaitFor(p, "\x1b\\", last, 5000)) return false;
    from = p.output.find("\x1b\\", last) + 2;
    return DecodeKitty(p.output.substr(at, from - at), pic.w, pic.h, pic.rgb);
}

bool NextSixelPicture(PtyProgram &p, std::size_t &from, Picture &pic) {
    if (!PtyWaitFor(p, "\x1bP0;1;0q", from, 5000)) return false;
    const std::size_t at = p.output.find("\x1bP0;1;0q", from);
    if (!PtyWaitFor(p, "\x1b\\", at, 5000)) return false;
    from = p.output.find("\x1b\\", at) + 2;
    std::vector<int> px;
    if (!DecodeSixel(p.output.substr(at, from - at), pic.w, pic.h, px)) return false;
    pic = FromColours(pic.w, pic.h, px);
    return true;
}

// Esc leaves the view, Esc closes the submenu, Esc on the bar ends the program.
void LeaveAndEnd(PtyProgram &p, const std::string &pictureGone) {
    const std::size_t before = p.output.size();
    PtyType(p, Esc);
    EXPECT_TRUE(PtyWaitFor(p, pictureGone, before, 3000)) << "the picture is taken away";
    EXPECT_TRUE(PtyWaitFor(p, "екст", before, 3000)) << "the menu is drawn again";
    for (int i = 0; i < 3 && PtyExitCode(p, 300) < 0; ++i)
        PtyType(p, Esc);
    EXPECT_EQ(PtyExitCode(p, 3000), 0);
}
} // namespace

// kitty over SSH: the kernel knows no pixels, the terminal tells them.
TEST(E2ePageViewGraphics, KittyTerminalGetsThePageAtItsOwnSizeAndTheZoom) {
    PlayedTerminal kitty;
    kitty.kittyAnswer = "\x1b_Gi=31;OK\x1b\\";
    kitty.areaAnswer = "\x1b[4;1000;1600t";
    kitty.cellAnswer = "\x1b[6;40;20t";
    kitty.attributesAnswer = "\x1b[?62;c";
    PtyProgram p;
    ASSERT_TRUE(PtyStart(p, kitty, {"t.txt"}, {{"t.txt", SampleText()}}));
    OpenView(p);
    std::size_t from = 0;
    Picture whole;
    ASSERT_TRUE(NextKittyPicture(p, from, whole)) << "no kitty picture";
    EXPECT_EQ(whole.w, 1600) << "80 cells of 20 pixels";
    EXPECT_EQ(whole.h, 960) << "24 rows of 40: the last row stays for the cursor";
    EXPECT_GE(whole.w, 1200);
    EXPECT_GT(whole.PageWidth(), 1100) << "the page area at 2.5 times the design's";
    EXPECT_GT(whole.TextPixels(), 20000) << "the page's lines are drawn";

    PtyType(p, "+");
    Picture zoomed;
    ASSERT_TRUE(NextKittyPicture(p, from, zoomed));
    EXPECT_EQ(zoomed.PageWidth(), 1600) << "the page's width fills the picture";
    EXPECT_GT(zoomed.TextPixels(), whole.TextPixels() / 2);
    LeaveAndEnd(p, "\x1b_Ga=d");
}

namespace {
// Greek prose, wrapped in lines of at most 90 letters.
std::string GreekText() {
    const std::string prose =
        "Το φθινόπωρο νυχτώνει νωρίς στην πόλη μας και οι άνθρωποι μαζεύονται κοντά στα παράθυρα. "
        "Ο γέρος βιβλιοθηκάριος ανοίγει την πόρτα στις εννέα και την κλείνει όταν φύγει ο "
        "τελευταίος "
        "αναγνώστης με ένα καινούργιο βιβλίο στο χέρι. Στα ράφια υπάρχουν λεξικά, σχολικά βιβλία, "
        "μυθιστορήματα και ποιήματα που κανείς δεν άνοιξε εδώ και χρόνια. Τα παιδιά έρχονται μετά "
        "το σχολείο, κάθονται στο μεγάλο τραπέζι και ζωγραφίζουν χάρτες μακρινών χωρών. Την άνοιξη "
        "το ποτάμι φουσκώνει και οι ψαράδες επισκευάζουν τις βάρκες τους στην αμμουδιά κοντά στη "
        "γέφυρα. Το καλοκαίρι ωριμάζουν στον κήπο τα μήλα και τα κεράσια, και η γιαγιά φτιάχνει "
        "γλυκό του κουταλιού. Οι γείτονες συζητούν για τον καιρό, για τις τιμές στην αγορά και για "
        "το πότε θα φτιάξουν τον δρόμο. Ο δάσκαλος των μαθηματικών μένει στον δεύτερο όροφο και "
        "κάθε "
        "πρωί ποτίζει τα λουλούδια στο μπαλκόνι. ";
    std::string text, line, word;
    for (char c : prose) {
        if (c != ' ') {
            word += c;
            continue;
        }
        // Greek letters take two bytes each in UTF-8.
        if (line.size() + word.size() > 170) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    }
    return text + line + "\n";
}

std::vector<std::string> GreekWords(const std::string &utf8) {
    std::vector<std::string> words;
    std::string w;
    for (char c : utf8 + " ") {
        if (static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c))) {
            w += c;
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    return words;
}
} // namespace

// The zoomed view of a Greek text in a kitty terminal of 1600 x 1000 pixels
// is set in the PDF's fonts: OCR with its Greek data reads its words back.
TEST(E2ePageViewGraphics, GreekTextInKittyReadsBackThroughOcrWhenZoomed) {
    if (std::system("tesseract --list-langs 2>/dev/null | grep -qx ell") != 0)
        GTEST_SKIP() << "tesseract with its Greek data (tesseract-ocr-ell) is not installed";
    PlayedTerminal kitty;
    kitty.kittyAnswer = "\x1b_Gi=31;OK\x1b\\";
    kitty.areaAnswer = "\x1b[4;1000;1600t";
    kitty.cellAnswer = "\x1b[6;40;20t";
    kitty.attributesAnswer = "\x1b[?62;c";
    PtyProgram p;
    const std::string text = GreekText();
    ASSERT_TRUE(PtyStart(p, kitty, {"el.txt"}, {{"el.txt", text}}));
    OpenView(p);
    std::size_t from = 0;
    Picture whole, zoomed;
    ASSERT_TRUE(NextKittyPicture(p, from, whole)) << "no kitty picture";
    PtyType(p, "+");
    ASSERT_TRUE(NextKittyPicture(p, from, zoomed));
    // The picture's colours back to their numbers, for a PNG to read.
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(zoomed.w) * zoomed.h);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int c = 0; c < PictureColourCount; ++c) {
            const Rgb &rgb = PictureRgb(static_cast<std::uint8_t>(c));
            if (rgb.r == zoomed.rgb[3 * i] && rgb.g == zoomed.rgb[3 * i + 1] &&
                rgb.b == zoomed.rgb[3 * i + 2]) {
                colours[i] = static_cast<std::uint8_t>(c);
                break;
            }
        }
    const std::string png = testing::TempDir() + "greek_zoomed.png";
    ASSERT_TRUE(WritePicturePng(png, colours.data(), zoomed.w, zoomed.h));
    const std::string read = ShellOutput("tesseract '" + png + "' - -l ell 2>/dev/null");
    std::remove(png.c_str());
    // The text's words (all on the zoomed view's lines), each found once.
    std::vector<std::string> got = GreekWords(read);
    std::size_t found = 0;
    for (const std::string &w : GreekWords(text)) {
        const auto at = std::find(got.begin(), got.end(), w);
        if (at == got.end()) continue;
        ++found;
        got.erase(at);
    }
    const std::size_t shown = GreekWords(text).size();
    std::printf("OCR read %zu of the %zu Greek words\n", found, shown);
    EXPECT_GE(found * 10, shown * 7) << "read: " << read;
    LeaveAndEnd(p, "\x1b_Ga=d");
}

// An xterm with sixel, its size in the kernel; its answer at start-up came
// too late, so the question is asked again when the view is chosen.
TEST(E2ePageViewGraphics, SixelTerminalGetsAPageWiderThanAThousandPixels) {
    PlayedTerminal xterm;
    xterm.kernelWidthPx = 1600;
    xterm.kernelHeightPx = 1000;
    xterm.attributesAnswer = "\x1b[?63;1;2;4;6;9;15;22c";
    xterm.silentAtFirst = true;
    PtyProgram p;
    ASSERT_TRUE(PtyStart(p, xterm, {"t.txt"}, {{"t.txt", SampleText()}}));
    OpenView(p);
    PtyWaitFor(p, "", 0, 300); // the second question is asked
    EXPECT_EQ(p.attributeQuestions, 2) << "asked at start-up and again for the view";
    std::size_t from = 0;
    Picture whole;
    ASSERT_TRUE(NextSixelPicture(p, from, whole)) << "no sixel picture";
    EXPECT_EQ(whole.w, 1600);
    EXPECT_GT(whole.PageWidth(), 1000);
    EXPECT_GT(whole.TextPixels(), 20000);
    PtyType(p, "+");
    Picture zoomed;
    ASSERT_TRUE(NextSixelPicture(p, from, zoomed));
    EXPECT_EQ(zoomed.PageWidth(), 1600);
    LeaveAndEnd(p, "\x1b[2J");
}

namespace {
// A private X server on a display of the test's own, ended by the test.
struct PrivateXServer {
    pid_t pid = -1;
    std::string display;
    bool Start() {
        const int n = 100 + static_cast<int>(getpid() % 800);
        display = ":" + std::to_string(n);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        pid = fork();
        if (pid == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24", static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            if (access(socket.c_str(), F_OK) == 0) return true;
            usleep(50000);
        }
        return false;
    }
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Whether a window of the display's is mapped (no window manager runs:
    // the program's window is a child of the root).
    bool WindowShown() const {
        const std::string d = " -display " + display;
        return ShellOutput("for w in $(xwininfo -root -children" + d +
                           " 2>/dev/null | awk '/^ +0x/ {print $1}'); do xwininfo -id $w" + d +
                           " | grep -q IsViewable && echo shown && break; done") == "shown\n";
    }
    ~PrivateXServer() { Kill(); }
};
} // namespace

// The X server goes away under the window: the program says so, the menu
// comes back, and the program ends as usual, its page store removed.
class PageViewWindowEndToEnd : public EndToEndTest {};

TEST_F(PageViewWindowEndToEnd, XServerKilledUnderTheWindowIsAnErrorOfTheView) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer x;
    ASSERT_TRUE(x.Start());
    // What SDL and the libraries under it hold for the dead display is left
    // as it is, on purpose: the sanitizer build is not to count it a leak.
    s.shellBefore =
        "printf 'One\\r\\nTwo\\r\\n' > t.txt; ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + x.display +
        " ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--preview=window t.txt"));
    TmuxSendKeys(s, {"Right", "Down", "Down", "Down", "Enter"});
    // The window is mapped on the display, and the view waits for its keys.
    ASSERT_TRUE(WaitUntil([&] { return x.WindowShown(); }, 10000)) << TmuxCapture(s);
    EXPECT_TRUE(WaitAsleep(TmuxProgramPid(s)));
    ASSERT_TRUE(std::filesystem::exists(s.workDir + "/PAMFLEXP.$@$"));
    x.Kill();
    EXPECT_TRUE(TmuxWaitFor(s, "Связь с X-сервером потеряна", 5000)) << TmuxCapture(s);
    TmuxSendKeys(s, {"Enter"});
    EXPECT_TRUE(TmuxWaitGone(s, "Связь с X-сервером потеряна"));
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_FALSE(std::filesystem::exists(s.workDir + "/PAMFLEXP.$@$"));
}
