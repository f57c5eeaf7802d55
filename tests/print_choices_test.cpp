// The print choices saved from the screen: their file, its words read as
// the command line reads its options, and the chooser's list.
#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "tests/support/work_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "base/cp866.h"
#include "base/strings.h"
#include "output/destination_chooser.h"
#include "output/job/print_choices.h"
#include "output/job/print_options.h"
#include "output/job/printer_guard.h"
#include "settings/settings.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/line_editor.h"

namespace {

std::vector<std::string> Messages; // every error box's message row

void RecordMessage() {
    std::string row = ScreenRowUtf8(12, 20, 60);
    const std::size_t b = row.find_first_not_of(' '), e = row.find_last_not_of(' ');
    Messages.push_back(b == std::string::npos ? "" : row.substr(b, e - b + 1));
    HeadlessPushKey(Key::Enter);
}

class PrintChoicesFile : public ::testing::Test {
  protected:
    TempTree tree{"pfbk-choices"};
    std::string path;

    void SetUp() override {
        EnsureWindowSet();
        SettingsFileName = tree.root + "/PFBK.SET";
        path = tree.root + "/PFBK.PRT";
        Messages.clear();
        HeadlessOnEmpty(RecordMessage);
        PrintChoices = PrintChoicesRec();
    }
    void TearDown() override {
        HeadlessOnEmpty(nullptr);
        SettingsFileName = "PFBK.SET";
        PrintChoices = PrintChoicesRec();
    }
    std::string Read() const {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(PrintChoicesFile, WhatIsSavedIsReadBackAndAForeignLineSurvives) {
    EXPECT_EQ(PrintChoicesFileName(), path);
    // Nothing chosen and no file: nothing is written.
    SavePrintChoices();
    EXPECT_FALSE(std::filesystem::exists(path));

    std::ofstream(path) << "# old\nprinter=cups:alpha\ncolours=sepia\n";
    LoadPrintChoices();
    EXPECT_EQ(Messages, std::vector<std::string>{});
    EXPECT_EQ(PrintChoices.printer, "cups:alpha");
    PrintChoices.printer = "/home/u/книга.pdf";
    SetPrintChoice(PrintChoices, "duplex", "manual");
    SavePrintChoices();
    EXPECT_EQ(Read(), "# pfbk: куда и как печатать\nprinter=/home/u/книга.pdf\nduplex=manual\n"
                      "colours=sepia\n");
    const PrintChoicesRec saved = PrintChoices;
    LoadPrintChoices();
    EXPECT_EQ(PrintChoices.printer, saved.printer);
    EXPECT_EQ(PrintChoices.values, saved.values);
    EXPECT_EQ(PrintChoices.foreign, std::vector<std::string>{"colours=sepia"});
    // Replaced through a file of its own: none is left beside it.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(tree.root))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"PFBK.PRT"});
    // The choices' file is one the printer must never write over.
    EXPECT_TRUE(IsProtectedFile(path, std::string()));
}

TEST_F(PrintChoicesFile, ALineThatCannotBeUsedIsToldAndTheRestKept) {
    const struct {
        const char *text, *bad;
    } cases[] = {
        {"printer=cups:beta\r\nduplex=long\r\n", ""},
        {"duplex=sideways\nprinter=cups:beta\n", "duplex=sideways"},
        {"just words\nprinter=cups:beta\n", "just words"},
        {"printer=\nprinter=cups:beta\n", "printer="},
        {"printer=cups:beta\nprinter=a\x1b[31m\n", "printer=a\x1b[31m"},
        {"printer=cups:beta\nbooklet-pages=auto\ncreep=0,1\nmarks=yes\npaper=a5\n", ""},
        {"booklet-pages=42\nprinter=cups:beta\n", "booklet-pages=42"},
        {"creep=2\nprinter=cups:beta\n", "creep=2"},
        {"marks=maybe\nprinter=cups:beta\n", "marks=maybe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        PrintChoicesRec r;
        std::string bad;
        EXPECT_EQ(ParsePrintChoicesFile(c.text, r, bad), *c.bad == '\0');
        EXPECT_EQ(bad, c.bad);
        EXPECT_EQ(r.printer, "cups:beta");
    }
    std::ofstream(path) << "duplex=sideways\nprinter=cups:beta\n";
    LoadPrintChoices();
    EXPECT_EQ(Messages, std::vector<std::string>{"Неверный файл данных"});
    EXPECT_EQ(PrintChoices.printer, "cups:beta");
}

// A save that cannot be made leaves the file as it was, and says so.
TEST_F(PrintChoicesFile, AFailedSaveKeepsTheOldFile) {
    std::ofstream(path) << "printer=cups:alpha\n";
    PrintChoices.printer = "cups:beta";
    chmod(tree.root.c_str(), 0500);
    SavePrintChoices();
    chmod(tree.root.c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_EQ(Messages, std::vector<std::string>{"Не могу открыть файл"});
        EXPECT_EQ(Read(), "printer=cups:alpha\n");
    }
    // A link in its place is not followed.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(tree.root + "/elsewhere", path);
    Messages.clear();
    SavePrintChoices();
    EXPECT_EQ(Messages, std::vector<std::string>{"Не могу открыть файл"});
    EXPECT_FALSE(std::filesystem::exists(tree.root + "/elsewhere"));
}

// Every word the dialog offers is one the command line's option takes, and
// the saved words count under the command line's own options, over them once
// chosen on the screen.
TEST(PrintChoiceWords, AreTheOptionsWordsAndYieldToTheCommandLine) {
    for (const PrintChoiceField &f : PrintChoiceFields)
        for (const char *w : f.words) {
            const std::string arg = std::string("--") + f.name + "=" + w;
            EXPECT_EQ(ParseCommandLine({arg}).error, "") << arg;
        }
    PrintChoices = PrintChoicesRec();
    PrintChoices.printer = "cups:beta";
    SetPrintChoice(PrintChoices, "duplex", "manual");
    const RunOptions plain = ParseCommandLine({}).run;
    const RunOptions given = ParseCommandLine({"--duplex=long", "--printer=x.pdf"}).run;
    EXPECT_EQ(WithPrintChoices(plain, false).printing.duplex, DuplexMode::Manual);
    EXPECT_EQ(WithPrintChoices(plain, false).printer, "cups:beta");
    EXPECT_EQ(WithPrintChoices(given, false).printing.duplex, DuplexMode::Long);
    EXPECT_EQ(WithPrintChoices(given, false).printer, "x.pdf");
    EXPECT_EQ(WithPrintChoices(given, true).printing.duplex, DuplexMode::Manual);
    EXPECT_EQ(WithPrintChoices(given, true).printer, "cups:beta");
    // The booklet's geometry, typed or stepped, as its options read it.
    SetPrintChoice(PrintChoices, "booklet-pages", "auto");
    SetPrintChoice(PrintChoices, "creep", "0.2");
    SetPrintChoice(PrintChoices, "marks", "yes");
    SetPrintChoice(PrintChoices, "font", "Noto Sans Mono");
    SetPrintChoice(PrintChoices, "paper", "letter");
    const PrintOptionsRec chosen = WithPrintChoices(plain, false).printing;
    EXPECT_TRUE(chosen.bookletAuto);
    EXPECT_DOUBLE_EQ(chosen.creepMm, 0.2);
    EXPECT_TRUE(chosen.marks);
    EXPECT_EQ(chosen.paper, PaperSize::Letter);
    EXPECT_EQ(chosen.fontFamily, "Noto Sans Mono");
    EXPECT_FALSE(WithPrintChoices(ParseCommandLine({"--marks=no"}).run, false).printing.marks);
    PrintChoices = PrintChoicesRec();
}

// A typed value is taken as its option takes it, and no other.
TEST(PrintChoiceWords, TypedValuesAreCheckedAsTheirOptionsCheckThem) {
    const struct {
        const char *field, *value;
        bool taken;
    } cases[] = {
        {"booklet-pages", "24", true},  {"booklet-pages", "auto", true},
        {"booklet-pages", "42", false}, {"booklet-pages", "", false},
        {"creep", "0.15", true},        {"creep", "0,1", true},
        {"creep", "5", false},          {"creep", "тонкая", false},
    };
    for (const auto &c : cases)
        for (const PrintChoiceField &f : PrintChoiceFields)
            if (std::string(f.name) == c.field) {
                EXPECT_EQ(PrintChoiceTakes(f, c.value), c.taken) << c.field << "=" << c.value;
                const std::string arg = std::string("--") + c.field + "=" + c.value;
                EXPECT_EQ(ParseCommandLine({arg}).error.empty(), c.taken) << arg;
            }
}

// The list: the queues and instances in alphabetical order, each with its
// state, a raw queue chosen raw, the default marked; then the devices, the
// PDF and the options.
TEST(ChooserList, QueuesThenDevicesThenThePdf) {
    CupsQueueState beta{"beta", "", "Laser", false, false, true, ""};
    CupsQueueState book = beta;
    book.instance = "book";
    CupsQueueState alpha{"alpha", "", "Laser", true, false, true, "paper jam"};
    CupsQueueState dots{"dots", "", "", false, false, false, "jam"};
    const std::vector<ChooserEntry> entries =
        ChooserEntries({dots, book, beta, alpha}, "beta", {"/dev/usb/lp0"});
    const std::vector<std::pair<std::string, std::string>> want = {
        {"cups:alpha", " alpha  остановлена: paper jam"},
        {"cups:beta", " beta (по умолчанию)  готова"},
        {"cups:beta/book", " beta/book  готова"},
        {"cups:dots:raw", " dots (raw)  готова, не принимает заданий: jam"},
        {"/dev/usb/lp0", " /dev/usb/lp0"},
        {"", " PDF-файл"},
        {"", " Параметры печати"},
    };
    ASSERT_EQ(entries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(entries[i].dest, want[i].first) << i;
        EXPECT_EQ(Cp866ToUtf8(entries[i].line), want[i].second) << i;
    }
    EXPECT_EQ(entries[5].kind, ChooserEntryKind::Pdf);
    // Without CUPS: the devices and the PDF.
    EXPECT_EQ(ChooserEntries({}, "", {}).front().kind, ChooserEntryKind::Pdf);
}

// The chooser as the screen shows it, without CUPS: the devices (none
// here), the PDF and the options, whose dialog steps the sides through the
// option's words; Enter keeps them, Esc leaves the list.
std::vector<std::string> Shown; // the window when the list is first shown, then the dialog's
const std::uint16_t Script[] = {Key::Down,  Key::Enter, Key::Right,
                                Key::Right, Key::Enter, Key::Esc};
std::size_t Step = 0;
void RecordWindow() {
    if (Step == 0 || Step == 3)
        for (int row = 5; row <= 20; ++row)
            Shown.push_back(ScreenRowUtf8(row, 16, 64));
    HeadlessPushKey(Step < std::size(Script) ? Script[Step] : Key::Esc);
    ++Step;
}

TEST(ChooserWindow, TheListAndTheOptionsDialog) {
    EnsureWindowSet();
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    UseHeadlessBackend();
    PrintChoices = PrintChoicesRec();
    Shown.clear();
    Step = 0;
    // Down to the options, into the dialog, two steps on, kept; out with Esc.
    HeadlessOnEmpty(RecordWindow);
    const bool chosen = ChooseDestination();
    HeadlessOnEmpty(nullptr);
    unsetenv("CUPS_SERVER");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(PrintChoiceValue(PrintChoices, "duplex"), "long");
    EXPECT_EQ(PrintChoices.printer, "");
    EXPECT_FALSE(WindowIsShown(ChooserWindow));
    // A row of the window: its text in the 47 inner columns, between the frame.
    auto row = [](const std::string &text) {
        return "║" + Cp866ToUtf8(PadRight(Utf8ToCp866(text), 47)) + "║";
    };
    std::vector<std::string> list = {"╔═══════════════════ Принтер ═══════════════════╗",
                                     row(" PDF-файл"), row(" Параметры печати")};
    for (int i = 0; i < 11; ++i)
        list.push_back(row(""));
    list.push_back(row(" Enter - выбрать; Esc - выход"));
    list.push_back("╚═══════════════════════════════════════════════╝");
    ASSERT_GE(Shown.size(), 32u);
    EXPECT_EQ(std::vector<std::string>(Shown.begin(), Shown.begin() + 16), list);
    // The dialog after a step: the option's first word.
    EXPECT_EQ(Shown[17], row(" Стороны листа          short"));
    EXPECT_EQ(Shown[30], row(" <- -> изменить; Enter - принять; Esc - отказ"));
    PrintChoices = PrintChoicesRec();
}

} // namespace

namespace {

// Typed in the dialog: a size the option refuses beeps and leaves the field
// as it was; one it takes is kept.
std::vector<std::uint16_t> TypedScript;
std::size_t TypedStep = 0;
void TypeNext() {
    HeadlessPushKey(TypedStep < TypedScript.size() ? TypedScript[TypedStep] : Key::Esc);
    ++TypedStep;
}

TEST(ChooserWindow, ATypedValueItsOptionRefusesIsNotTaken) {
    EnsureWindowSet();
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    UseHeadlessBackend();
    PrintChoices = PrintChoicesRec();
    auto typed = [](const char *text) {
        for (const char *p = text; *p; ++p)
            TypedScript.push_back(static_cast<std::uint8_t>(*p));
    };
    // To the options, into the dialog, down to the booklet's pages.
    TypedScript = {Key::Down, Key::Enter, Key::Down, Key::Down, Key::Right};
    typed("42");
    TypedScript.insert(TypedScript.end(), {Key::Enter, Key::Right});
    typed("24");
    TypedScript.insert(TypedScript.end(), {Key::Enter, Key::Enter});
    TypedStep = 0;
    const int beeps = HeadlessBeepCount();
    HeadlessOnEmpty(TypeNext);
    ChooseDestination();
    HeadlessOnEmpty(nullptr);
    unsetenv("CUPS_SERVER");
    EXPECT_EQ(HeadlessBeepCount() - beeps, 1);
    EXPECT_EQ(PrintChoiceValue(PrintChoices, "booklet-pages"), "24");
    PrintChoices = PrintChoicesRec();
}

} // namespace

namespace {

// The chooser's line editors stand where the chooser shows them, on the
// screen's rows, also after the modes dialog has set the editors to its
// window's rows: the PDF's name on the hint row, a typed value on its
// option's row.
std::vector<std::uint16_t> EditScript;
std::size_t EditStep = 0, EditCaptureAt = 0;
int EditRow = 0;
std::string EditShown;
void EditNext() {
    if (EditStep == EditCaptureAt) EditShown = ScreenRowUtf8(EditRow, 17, 63);
    HeadlessPushKey(EditStep < EditScript.size() ? EditScript[EditStep] : Key::Esc);
    ++EditStep;
}

TEST(ChooserWindow, ItsEditorsStandOnItsRows) {
    EnsureWindowSet();
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    UseHeadlessBackend();
    const bool relative = EditWindowRelative;
    EditWindowRelative = true; // as the program runs, the modes dialog's way
    const struct {
        const char *what;
        std::vector<std::uint16_t> keys;
        std::size_t captureAt;
        int row;
        std::string shown; // the row's start
    } cases[] = {
        {"the PDF's name", {Key::Enter, Key::Esc, Key::Esc}, 1, 19, " PDF: "},
        {"a typed value",
         {Key::Down, Key::Enter, Key::Down, Key::Down, Key::Right, '2', '4', Key::Esc, Key::Esc,
          Key::Esc},
         7,
         8,
         " Страниц в тетради      24"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PrintChoices = PrintChoicesRec();
        EditScript = c.keys;
        EditStep = 0;
        EditCaptureAt = c.captureAt;
        EditRow = c.row;
        EditShown.clear();
        HeadlessOnEmpty(EditNext);
        ChooseDestination();
        HeadlessOnEmpty(nullptr);
        EXPECT_EQ(EditShown.rfind(c.shown, 0), 0u) << EditShown;
    }
    EditWindowRelative = relative;
    unsetenv("CUPS_SERVER");
    PrintChoices = PrintChoicesRec();
}

} // namespace
