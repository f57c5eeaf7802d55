// The range dialogs and booklet printing.
#include "document/page_counts.h"
#include "output/print_commands.h"
#include "print_test_support.h"
#include "support/shell.h"

namespace {

// A look at the range dialog while its second field waits for a key; Esc
// then closes it.
struct DialogSnapshot {
    static inline std::vector<std::string> rows; // screen rows 11, 13, 14, columns 22-56
    static inline int fieldAttr = 0;
    static void OnKeyWanted() {
        // The hook may be called again after the snapshot, so the empty-rows test keeps the first
        // picture and the later calls only press Esc.
        if (WindowIsShown(PromptWindow) && rows.empty()) {
            for (int r : {11, 13, 14})
                rows.push_back(ScreenRowUtf8(r, 22, 56));
            // AttrAt takes column then row, the reverse of ScreenRowUtf8, so this is row 14, the
            // second field's line.
            fieldAttr = AttrAt(50, 14);
        }
        HeadlessPushKey(Key::Esc);
    }
    static void Install() {
        rows.clear();
        // Takes the place of the Operator hook that PrintTest::SetUp installed, so no scripted
        // Enter can answer the dialog.
        HeadlessOnEmpty(OnKeyWanted);
    }
};

// Pages of a single line keep the texts small: LoadPages(900) writes just 900 lines.
class PrintCommandsTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        // Set after the base SetUp, which restores the default settings, and before any LoadPages,
        // which builds its text from LinesPerPage.
        Settings.LinesPerPage = 1;
        Settings.LineWidth = 12;
    }
    // The keys are only queued here; the dialog called afterwards reads them.
    static void Type(const std::string &digits) {
        HeadlessType(digits);
        HeadlessPushKey(Key::Enter);
    }
    // Clears a refused field and types anew.
    static void Retype(const std::string &digits) {
        // Three presses are more than the one digit the tests type. The spare ones must stay
        // silent, or the beep counts would be off.
        for (int i = 0; i < 3; ++i)
            HeadlessPushKey(Key::Backspace);
        Type(digits);
    }
    // Gives the bytes PrintRun sends for these pages, as a reference for the booklet commands.
    // Printed closes the port, so it is opened again for the caller, and the second Install drops
    // the prompts this run recorded.
    std::string RunStream(std::uint16_t first, std::uint16_t last) {
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        EXPECT_TRUE(PrintRun(first, last));
        std::string s = Printed();
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        return s;
    }
};

TEST_F(PrintCommandsTest, RangeDialogsShowTheirTextsAndFields) {
    struct Case {
        const char *name;
        int pages;
        void (*dialog)();
        std::vector<std::string> rows;
        int fieldAttr;
    } cases[] = {
        {"pages",
         5,
         PrintPagesDialog,
         {"        Всего страниц ─► 5         ", "  С какой страницы печатать 2      ",
          "  По какую страницу печатать5      "},
         0x30},
        {"booklets",
         100,
         PrintBookletsDialog,
         {"        Всего тетрадей ─► 3        ", "  С какой тетради печатать2        ",
          "  По какую тетрадь печатать3       "},
         0x30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadPages(c.pages);
        DialogSnapshot::Install();
        // Answers the first field only. The queue then runs dry in the second field, which calls
        // the snapshot hook while the prefilled last number, 5 pages or 3 booklets, is on screen.
        Type("2");
        c.dialog();
        EXPECT_EQ(DialogSnapshot::rows, c.rows);
        EXPECT_EQ(DialogSnapshot::fieldAttr, c.fieldAttr); // column 50 lies in either field
        EXPECT_EQ(ShownWindowCount(), 0);
        EXPECT_EQ(Printed(), ""); // Esc in the second field prints nothing
    }
}

// The values 0, 9, 2 and 6 are refused with a beep each, leaving 3 to 4. Those two pages are
// rounded up to a sheet of four, 3 to 6, so its sides pair 3 with 6 and 4 with 5.
TEST_F(PrintCommandsTest, PageDialogRefusesValuesOutsideItsRanges) {
    LoadPages(5);
    int beeps = HeadlessBeepCount();
    Type("0");   // below the range
    Retype("9"); // above it
    Retype("3");
    Type("2");   // below the first page
    Retype("6"); // past the last
    Retype("4");
    PrintPagesDialog();
    EXPECT_EQ(HeadlessBeepCount() - beeps, 4);
    EXPECT_EQ(Operator::prompts,
              (std::vector<std::string>{"Печатаются страницы 3 и 6", "Печатаются страницы 4 и 5"}));
}

// Starting at the last page or booklet leaves the second field one legal value. Page 5 alone fills
// a sheet numbered 5 to 8; booklet 2 of 41 pages holds only page 41, hence 41 and 44. Either way
// one side is asked for, as the other would carry no page of the text.
TEST_F(PrintCommandsTest, SecondFieldHoldsItsRangeWhenBothEndsAreEqual) {
    struct Case {
        const char *name;
        int pages;
        void (*dialog)();
        const char *first, *wrong;
        std::vector<std::string> prompts;
    } cases[] = {
        {"last page first", 5, PrintPagesDialog, "5", "3", {"Печатаются страницы 5 и 8"}},
        {"last booklet first", 41, PrintBookletsDialog, "2", "1", {"Печатаются страницы 41 и 44"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadPages(c.pages);
        Operator::Install();
        int beeps = HeadlessBeepCount();
        Type(c.first);
        Type(c.wrong);
        HeadlessPushKey(Key::Enter); // the refused value again: refused again
        // Typed without backspaces: the digit must be accepted straight after the two refusals,
        // with no third beep.
        Type(c.first);
        c.dialog();
        EXPECT_EQ(HeadlessBeepCount() - beeps, 2);
        EXPECT_EQ(Operator::prompts, c.prompts);
    }
}

TEST_F(PrintCommandsTest, EscInEitherFieldPrintsNothing) {
    LoadPages(5);
    for (int field = 0; field < 2; ++field) {
        // In the second round this gets past the first field, so the Esc lands in the second.
        if (field == 1) Type("2");
        HeadlessPushKey(Key::Esc);
        PrintPagesDialog();
        EXPECT_EQ(ShownWindowCount(), 0);
        EXPECT_TRUE(Operator::prompts.empty());
    }
    EXPECT_EQ(Printed(), "");
}

TEST_F(PrintCommandsTest, SinglePageOrBookletPrintsWithoutDialog) {
    LoadPages(1);
    PrintPagesDialog();
    EXPECT_EQ(Operator::prompts, std::vector<std::string>{"Печатаются страницы 1 и 4"});

    // Forty pages are the most that fit one booklet: 10 sheets of four pages, so 20 sides and 20
    // prompts.
    LoadPages(40);
    Operator::Install();
    PrintBookletsDialog();
    ASSERT_EQ(Operator::prompts.size(), 20u);
    EXPECT_EQ(Operator::booklets.front(), "Печатается тетрадь 1");
}

// Booklet b starts at page 40(b-1)+1 and ends at 40b or at the last page, whichever comes first.
// Of 900 pages, booklet 23 therefore runs from 881 to 900, not to 920.
TEST_F(PrintCommandsTest, BookletsAreImposedEachOnItsOwn) {
    struct Case {
        int pages, first, last;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {41, 1, 2, {{1, 40}, {41, 41}}},
        {100, 2, 3, {{41, 80}, {81, 100}}},
        {900, 23, 23, {{881, 900}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pages);
        LoadPages(c.pages);
        // Adding 39 rounds the division up: 41 pages give 80 / 40 = 2 booklets, 900 give 939 / 40
        // = 23.
        EXPECT_EQ(BookletCount(Document.PageCount), (c.pages + 39) / 40);
        std::string expected;
        // Each run empties the output file at its first write, so the streams are joined in
        // memory. The last call leaves the port open for PrintBooklets.
        for (auto r : c.runs)
            expected += RunStream(static_cast<std::uint16_t>(r.first),
                                  static_cast<std::uint16_t>(r.second));
        EXPECT_TRUE(
            PrintBooklets(static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.last)));
        EXPECT_EQ(Printed(), expected);
        EXPECT_EQ(Operator::booklets.front(), "Печатается тетрадь " + std::to_string(c.first));
        EXPECT_EQ(Operator::booklets.back(), "Печатается тетрадь " + std::to_string(c.last));
        EXPECT_EQ(ShownWindowCount(), 0);
    }
}

TEST_F(PrintCommandsTest, BookletDialogPrintsTheChosenBooklets) {
    LoadPages(100);
    // Must come before the keys are queued, since a run discards keys typed ahead of its prompt.
    // Either call may be evaluated first; each one reopens the port itself.
    const std::string expected = RunStream(41, 80) + RunStream(81, 100);
    Type("2");
    HeadlessPushKey(Key::Enter); // last booklet: the count, 3
    PrintBookletsDialog();
    EXPECT_EQ(Printed(), expected);
}

TEST_F(PrintCommandsTest, EscInBookletTwoStopsBeforeBookletThree) {
    LoadPages(100);
    const std::string sides = RunStream(41, 80);
    struct Case {
        int enters; // sides printed before Esc
    } cases[] = {{0}, {3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enters);
        std::filesystem::remove(OutPath()); // a print that sends nothing leaves it
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        // Every Enter is an answer of its own, so the Esc arrives at the next prompt. In one list
        // with an Enter it would stop the run during a side.
        for (int i = 0; i < c.enters; ++i)
            Operator::answers.push_back({Key::Enter});
        Operator::answers.push_back({Key::Esc});
        EXPECT_FALSE(PrintBooklets(2, 3));
        EXPECT_EQ(Operator::prompts.size(), static_cast<std::size_t>(c.enters + 1));
        EXPECT_EQ(Operator::prompts.front(), "Печатаются страницы 41 и 80");
        std::string printed = Printed();
        EXPECT_EQ(printed, sides.substr(0, printed.size()));
        // Relies on the 20 sides of booklet 2 being equally long: three Enters must leave exactly
        // 3/20 of the stream. The prompt count above also shows that booklet 3 never began.
        EXPECT_EQ(printed.size(), sides.size() / 20 * c.enters);
        EXPECT_EQ(ShownWindowCount(), 0);
    }
}

// No paper to put in: a PDF's operator is asked before the first side of each
// print command, booklets included, and not again; a file (paper) is asked
// before every side.
TEST_F(PrintCommandsTest, WithoutPaperTheOperatorIsAskedOncePerCommand) {
    LoadPages(100); // booklets of 20, 20 and 10 sides
    const std::string pdf = (dir_ / "book.pdf").string();
    ASSERT_TRUE(PrinterOpenAtStartUp(pdf));
    EXPECT_FALSE(PrinterTakesPaper());
    EXPECT_TRUE(PrintBooklets(1, 3));
    EXPECT_EQ(Operator::prompts, std::vector<std::string>{"Печатаются страницы 1 и 40"});
    EXPECT_TRUE(PrintRun(1, 8));
    EXPECT_EQ(Operator::prompts.size(), 2u);
    EXPECT_EQ(Operator::prompts.back(), "Печатаются страницы 1 и 8");
    // Completes the PDF before pdfinfo reads it.
    ASSERT_TRUE(PrinterEndCommand());
    const std::string info = ShellOutput("pdfinfo '" + pdf + "' 2>&1");
    // Both commands go into the same file: 50 booklet sides plus 4 for pages 1 to 8, which take
    // two sheets.
    EXPECT_NE(info.find("Pages:           54"), std::string::npos) << info;

    // Esc at the one prompt prints nothing.
    Operator::answers.push_back({Key::Esc});
    EXPECT_FALSE(PrintRun(1, 8));
    EXPECT_EQ(Operator::prompts.size(), 3u);

    // A queue that takes a PDF has no paper either; a raw one has.
    ASSERT_TRUE(PrinterOpenAtStartUp("cups:booklet"));
    EXPECT_FALSE(PrinterTakesPaper());
    ASSERT_TRUE(PrinterOpenAtStartUp("cups:booklet:raw"));
    EXPECT_TRUE(PrinterTakesPaper());
    ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
    EXPECT_TRUE(PrinterTakesPaper());
    Operator::Install();
    EXPECT_TRUE(PrintBooklets(3, 3));
    // Booklet 3 holds pages 81 to 100, five sheets, so ten sides with a prompt for each.
    EXPECT_EQ(Operator::prompts.size(), 10u);
    EXPECT_EQ(ShownWindowCount(), 0);
}

TEST_F(PrintCommandsTest, NothingPrintsWithoutAPage) {
    std::ofstream("empty.txt", std::ios::binary) << "";
    LoadText("empty.txt");
    // An empty file counts as a loaded text, so it is the page count of zero that must keep the
    // commands from printing.
    ASSERT_FALSE(Document.NoTextLoaded);
    ASSERT_EQ(Document.PageCount, 0);
    EXPECT_FALSE(PrintingAvailable());
    PrintAllCommand();
    PrintPagesDialog();
    PrintBookletsDialog();
    EXPECT_EQ(ShownWindowCount(), 0);
    EXPECT_TRUE(Operator::prompts.empty());
    EXPECT_EQ(Printed(), "");
}

TEST_F(PrintCommandsTest, FailedPipeCommandIsReportedAfterThePrint) {
    LoadPages(1);
    // cat takes all the bytes, so every write succeeds and only the exit status, known once the
    // command ends, reveals the failure.
    ASSERT_TRUE(PrinterOpenAtStartUp("|cat >/dev/null; exit 1"));
    PrintAllCommand();
    EXPECT_EQ(Operator::errors, std::vector<std::string>{"Принтер не готов к печати"});
    EXPECT_FALSE(PrinterCommandRunning());
}

} // namespace
