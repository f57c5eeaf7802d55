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
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/end_to_end.h"
#include "tests/support/picture_decoders.h"
#include "tests/support/processes.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/shell.h"
#include "tests/support/temp_tree.h"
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

int Count(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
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
    const std::string read =
        ShellOutput("OMP_THREAD_LIMIT=1 tesseract '" + png + "' - -l ell 2>/dev/null");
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

// An xterm with sixel that tells no limit, its size in the kernel; its
// answer at start-up came too late, so the question is asked again when the
// view is chosen.
TEST(E2ePageViewGraphics, SixelTerminalGetsAPageWiderThanAThousandPixels) {
    PlayedTerminal xterm;
    xterm.kernelWidthPx = 1600;
    xterm.kernelHeightPx = 1000;
    xterm.attributesAnswer = "\x1b[?63;1;2;4;6;9;15;22c";
    xterm.firstRoundLateMs = 600;
    PtyProgram p;
    ASSERT_TRUE(PtyStart(p, xterm, {"t.txt"}, {{"t.txt", SampleText()}}));
    // The late answer comes while the About box waits for its key.
    ASSERT_TRUE(WaitUntil([&] {
        PtyWaitFor(p, "", 0, 20);
        return p.attributeQuestions > 0 && p.lateAnswers.empty();
    }));
    OpenView(p);
    std::size_t from = 0;
    Picture whole;
    ASSERT_TRUE(NextSixelPicture(p, from, whole)) << "no sixel picture";
    EXPECT_EQ(Count(p.output, "\x1b[16t"), 1)
        << "not asked at start-up, the first question having gone unanswered; asked for the "
           "view once the late answer had come";
    EXPECT_EQ(Count(p.output, "\x1b[?2;1;0S"), 1) << "its limit asked once the picture is due";
    EXPECT_EQ(whole.w, 1600);
    EXPECT_GT(whole.PageWidth(), 1000);
    EXPECT_GT(whole.TextPixels(), 20000);
    PtyType(p, "+");
    Picture zoomed;
    ASSERT_TRUE(NextSixelPicture(p, from, zoomed));
    EXPECT_EQ(zoomed.PageWidth(), 1600);
    LeaveAndEnd(p, "\x1b[2J");
}

// The sanitizers' shadow memory does not fit under an address space limit:
// the test is for the plain build only.
#if !defined(__SANITIZE_ADDRESS__)
// A kernel size at its largest (65,535 pixels a side) and forged answers are
// no screen to draw for: the picture takes the cells the terminal told, else
// the design's size, within 4 GB of address space. A picture of 8000 x 8000
// takes some 130 MB to draw and pack (its colour numbers, and half a byte a
// pixel for the PNG): within 110 MB, a smaller one is drawn.
TEST(E2ePageViewGraphics, AHugeClaimedSizeFallsBackToThePlausibleOne) {
    struct Case {
        const char *what;
        int kernelPx;
        std::string cellAnswer;
        unsigned long long limit;
        int w, h; // 0 x 0: smaller than claimed, whatever memory allows
    } cases[] = {
        {"the cells told: 80 x 25 of 10 x 20", 65535, "\x1b[6;20;10t", 4ULL << 30, 800, 480},
        {"every claim too large", 65535, "\x1b[6;99999;99999t", 4ULL << 30, 640, 350},
        {"a size in bounds, but not the memory for it", 8000, "", 110ULL << 20, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayedTerminal kitty;
        kitty.kernelWidthPx = c.kernelPx;
        kitty.kernelHeightPx = c.kernelPx;
        kitty.kittyAnswer = "\x1b_Gi=31;OK\x1b\\";
        kitty.areaAnswer = "\x1b[4;999999;999999t";
        kitty.cellAnswer = c.cellAnswer;
        kitty.attributesAnswer = "\x1b[?62;c";
        kitty.addressSpaceBytes = c.limit;
        PtyProgram p;
        ASSERT_TRUE(PtyStart(p, kitty, {"t.txt"}, {{"t.txt", SampleText()}}));
        OpenView(p);
        std::size_t from = 0;
        Picture whole;
        ASSERT_TRUE(NextKittyPicture(p, from, whole)) << "no kitty picture";
        if (c.w > 0) {
            EXPECT_EQ(whole.w, c.w);
            EXPECT_EQ(whole.h, c.h);
        } else {
            EXPECT_LT(whole.w, 8000);
            EXPECT_GE(whole.w, 640);
            EXPECT_GT(whole.TextPixels(), 5000);
        }
        LeaveAndEnd(p, "\x1b_Ga=d");
    }
}
#endif

// xterm -ti vt340 maximised: 150 x 48 cells of 10 x 20 pixels, and its
// maxGraphicSize left at 1000 x 1000. A larger sixel picture it would drop.
TEST(E2ePageViewGraphics, SixelPictureFitsTheLimitTheTerminalTells) {
    PlayedTerminal xterm;
    xterm.cols = 150;
    xterm.rows = 48;
    xterm.kernelWidthPx = 1504;
    xterm.kernelHeightPx = 964;
    xterm.attributesAnswer = "\x1b[?63;1;2;4;6;9;15;22c";
    xterm.sixelLimitAnswer = "\x1b[?2;0;1000;1000S";
    PtyProgram p;
    ASSERT_TRUE(PtyStart(p, xterm, {"t.txt"}, {{"t.txt", SampleText()}}));
    OpenView(p);
    std::size_t from = 0;
    Picture whole;
    ASSERT_TRUE(NextSixelPicture(p, from, whole)) << "no sixel picture";
    EXPECT_EQ(whole.w, 1000);
    EXPECT_EQ(whole.h, 940) << "47 rows of 20: the height is the terminal's own";
    EXPECT_GT(whole.PageWidth(), 700);
    EXPECT_GT(whole.TextPixels(), 10000);
    PtyType(p, "+");
    Picture zoomed;
    ASSERT_TRUE(NextSixelPicture(p, from, zoomed));
    EXPECT_EQ(zoomed.w, 1000) << "the zoom stays in the limit too";
    LeaveAndEnd(p, "\x1b[2J");
}

// The screen is cleared for a picture in the terminal's own colours, not in
// those of the menu last drawn: else the row under the picture stays cyan.
TEST(E2ePageViewGraphics, ScreenUnderAPictureIsClearedWithAttributesOff) {
    PlayedTerminal kitty;
    kitty.kittyAnswer = "\x1b_Gi=31;OK\x1b\\";
    kitty.cellAnswer = "\x1b[6;20;10t";
    kitty.attributesAnswer = "\x1b[?62;c";
    PtyProgram p;
    ASSERT_TRUE(PtyStart(p, kitty, {"t.txt"}, {{"t.txt", SampleText()}}));
    OpenView(p);
    std::size_t from = 0;
    Picture whole;
    ASSERT_TRUE(NextKittyPicture(p, from, whole));
    const std::string before = p.output.substr(0, p.output.find("\x1b_Ga=T"));
    const std::size_t clear = before.rfind("\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    EXPECT_EQ(before.substr(clear - 4, 4), "\x1b[0m") << "attributes off just before";
    LeaveAndEnd(p, "\x1b_Ga=d");
}

// A terminal that never answers is waited for once: neither the rest of the
// start-up nor the opening of the view asks it again.
TEST(E2ePageViewGraphics, ATerminalThatNeverAnswersIsAskedOnce) {
    PlayedTerminal mute;
    mute.firstRoundLateMs = -1;
    PtyProgram p;
    ASSERT_TRUE(PtyStart(p, mute, {"t.txt"}, {{"t.txt", SampleText()}}));
    OpenView(p);
    ASSERT_TRUE(PtyWaitFor(p, "Страница 1", 0, 3000)) << "the view in the cells";
    EXPECT_EQ(Count(p.output, "\x1b[c"), 1);
    const std::size_t shown = p.output.size();
    PtyType(p, Esc);
    ASSERT_TRUE(PtyWaitFor(p, "екст", shown, 3000));
    for (int i = 0; i < 3 && PtyExitCode(p, 300) < 0; ++i)
        PtyType(p, Esc);
    EXPECT_EQ(PtyExitCode(p, 3000), 0);
}

namespace {
// A private X server on a display of the test's own, ended by the test.
struct PrivateXServer {
    pid_t pid = -1;
    std::string display;
    // The server picks a free display itself and names it once it takes
    // clients: a socket left by one killed earlier is no sign of a server.
    bool Start(const char *screen = "1280x1024x24") {
        int ready[2];
        if (pipe(ready) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   screen, static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        WaitUntil(
            [&] {
                struct pollfd pfd = {ready[0], POLLIN, 0};
                char c = 0;
                while (poll(&pfd, 1, 0) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
                    number += c;
                return c == '\n' || (pfd.revents & POLLHUP);
            },
            10000);
        close(ready[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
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

// Inside tmux the kitty query would become the pane's title; with a dead
// display and no XDG_RUNTIME_DIR, the libraries under SDL say so on
// standard error, which would land on the screen and scroll it. The view
// says why there is no window; the screen holds the program's words only,
// and the libraries' are in the log.
TEST_F(PageViewWindowEndToEnd, InTmuxOnlyTheProgramWritesOnThePane) {
    s.shellBefore = "printf 'One\\r\\nTwo\\r\\n' > t.txt; unset XDG_RUNTIME_DIR WAYLAND_DISPLAY; "
                    "ASAN_OPTIONS=detect_leaks=0 DISPLAY=:999 ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--preview=window t.txt"));
    TmuxSendKeys(s, {"Right", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(TmuxWaitFor(s, "ОШИБКА", 8000)) << TmuxCapture(s);
    const std::vector<std::string> rows = TmuxRows(s);
    const std::string screen = TmuxCapture(s);
    ASSERT_EQ(rows.size(), 25u) << screen;
    EXPECT_NE(rows[0].find("Текст"), std::string::npos) << "the menu bar stays\n" << screen;
    for (const char *word : {"XDG_RUNTIME_DIR", "error:", "Wayland", "wayland", "X11"})
        EXPECT_EQ(screen.find(word), std::string::npos) << word << "\n" << screen;
    TmuxSendKeys(s, {"Enter"});
    for (int i = 0; i < 3 && TmuxExitCode(s, 500) < 0; ++i)
        TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_EQ(TmuxPaneTitle(s), TmuxDefaultTitle(s)) << "no question became the title";
    std::ifstream log(s.workDir + "/.state/pfbk/messages.log");
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    EXPECT_NE(logged.find("экран открыт"), std::string::npos) << logged;
}

namespace {
std::string ReadAll(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Where the X screen shows the EGA's blue (the Page View's background) in a
// shot of the whole screen by xwd: its box, and how many pixels.
struct BlueArea {
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    long pixels = 0;
};
bool FindBlue(const std::string &xwd, BlueArea &a) {
    const auto *d = reinterpret_cast<const unsigned char *>(xwd.data());
    auto word = [&](std::size_t i) {
        const unsigned char *b = d + 4 * i;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
               b[3];
    };
    // A 32-bit ZPixmap of a true-colour screen, as Xvfb's at depth 24.
    if (xwd.size() < 100 || word(1) != 7 || word(11) != 32 || word(14) != 0xFF0000 ||
        word(16) != 0xFF)
        return false;
    const std::uint32_t header = word(0), w = word(4), h = word(5), perLine = word(12);
    const bool lsb = word(7) == 0;
    const std::size_t at = header + std::size_t(word(19)) * 12;
    if (xwd.size() < at + std::size_t(perLine) * h) return false;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned char *p = d + at + std::size_t(y) * perLine + std::size_t(x) * 4;
            const unsigned r = lsb ? p[2] : p[1], g = lsb ? p[1] : p[2], b = lsb ? p[0] : p[3];
            // Sixel's 66 per cent comes out as 0xA8 or 0xAA.
            if (r > 0x10 || g > 0x10 || b < 0xA0 || b > 0xB0) continue;
            ++a.pixels;
            a.x1 = std::min(a.x1, int(x));
            a.y1 = std::min(a.y1, int(y));
            a.x2 = std::max(a.x2, int(x));
            a.y2 = std::max(a.y2, int(y));
        }
    return true;
}
} // namespace

// A real xterm as a user maximises it: 150 x 48 cells of DejaVu Sans Mono
// at 12 points, about 1500 pixels wide, with its maxGraphicSize left at
// 1000 x 1000. It drops a sixel picture larger than that and shows the
// screen empty; the picture fitted in its limit is shown.
TEST(E2ePageViewGraphics, RealSixelXtermWiderThanItsLimitShowsThePage) {
    for (const char *tool : {"Xvfb", "xterm", "xdotool", "xwd"})
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed";
    if (std::system("fc-list | grep -q 'DejaVu Sans Mono'") != 0)
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    PrivateXServer x;
    ASSERT_TRUE(x.Start("1920x1200x24"));
    TempTree tree{"pfbk-xterm"};
    const std::string dir = tree.root, log = dir + "/xterm.log";
    std::ofstream(dir + "/t.txt", std::ios::binary) << SampleText();
    const std::string run = "cd '" + dir + "' && XDG_STATE_HOME='" + dir +
                            "/.state' '" PFBK_BINARY "' --preview=sixel t.txt; echo $? > '" + dir +
                            "/code'";
    const pid_t xterm = fork();
    if (xterm == 0) {
        setenv("DISPLAY", x.display.c_str(), 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execlp("xterm", "xterm", "-ti", "vt340", "-fa", "DejaVu Sans Mono", "-fs", "12",
               "-geometry", "150x48+0+0", "-l", "-lf", log.c_str(), "-e", "sh", "-c", run.c_str(),
               static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(xterm, 0);
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{xterm};
    const std::string xenv = "DISPLAY=" + x.display + " ";
    auto waitForLog = [&](const std::string &text, std::size_t from, int ms) {
        return WaitUntil([&] { return ReadAll(log).find(text, from) != std::string::npos; }, ms);
    };
    ASSERT_TRUE(waitForLog("Pamflex Printing", 0, 10000)) << "the program did not start";
    // No window manager: the keys go by XTEST to the window given the focus.
    ASSERT_EQ(std::system((xenv + "xdotool search --sync --class xterm windowfocus --sync "
                                  ">/dev/null 2>&1")
                              .c_str()),
              0);
    // Each key is taken, the screen drawn anew, before the next is pressed.
    auto key = [&](const char *name) {
        const std::size_t before = ReadAll(log).size();
        std::system((xenv + "xdotool key " + name + " >/dev/null 2>&1").c_str());
        WaitUntil([&] { return ReadAll(log).size() > before; }, 2000);
    };
    key("Return");
    for (const char *k : {"Right", "Down", "Down", "Down", "Return"})
        key(k);
    ASSERT_TRUE(waitForLog("\x1bP0;1;0q", 0, 5000)) << "no sixel picture was sent";
    const std::size_t at = ReadAll(log).find("\x1bP0;1;0q");
    ASSERT_TRUE(waitForLog("\x1b\\", at, 5000));
    const std::string sent = ReadAll(log).substr(at, 40);
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(sent.c_str() + 8, "\"1;1;%d;%d", &w, &h), 2) << sent;
    EXPECT_LE(w, 1000);
    EXPECT_LE(h, 1000);
    // The picture is shown once xterm has drawn it: shots until it is there.
    BlueArea blue;
    WaitUntil([&] {
        blue = BlueArea();
        return FindBlue(ShellOutput(xenv + "xwd -root -silent"), blue) && blue.pixels > 100000;
    });
    EXPECT_GT(blue.pixels, 100000) << "the view's blue is on the screen";
    EXPECT_GT(blue.x2 - blue.x1, 900) << "across the picture's width";
    for (int i = 0; i < 4 && ReadAll(dir + "/code").empty(); ++i)
        key("Escape");
    WaitUntil([&] { return !ReadAll(dir + "/code").empty(); });
    EXPECT_EQ(ReadAll(dir + "/code"), "0\n");
}
