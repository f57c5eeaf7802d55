// The operator record decides who answers: a record of the test's own drives
// a print, hears its errors and the fatal stop, and no key is read and no
// window read back for it (an empty key script throws when a key is waited
// for).
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "output/destinations/cups_job.h"
#include "output/print_commands.h"
#include "output/printer_port.h"
#include "print_test_support.h"
#include "session/operator.h"
#include "tests/support/halt_catch.h"
#include "ui/backend.h"

namespace {

// What the test's operator was told, in UTF-8, and how it answers.
struct Told {
    static inline std::vector<std::string> sides, progress, errors, fatal, heard;
    static inline std::vector<ErrorSubject> subjects;
    static inline std::vector<bool> errorWindowShown;
    static inline int stopAtSide = 0;                // 0: prints every side
    static inline std::deque<std::uint16_t> answers; // to errors; Enter when empty

    static std::uint16_t ReportError(const std::string &message, const ErrorSubject &subject) {
        errors.push_back(Cp866ToUtf8(message));
        subjects.push_back(subject);
        errorWindowShown.push_back(WindowIsShown(ErrorWindow));
        if (answers.empty()) return Key::Enter;
        const std::uint16_t k = answers.front();
        answers.pop_front();
        return k;
    }
    static void FatalStop(const std::string &message, const std::string &detail,
                          const ErrorSubject &) {
        fatal = {Cp866ToUtf8(message), Cp866ToUtf8(detail)};
    }
    static bool ConfirmSide(const std::string &label) {
        sides.push_back(Cp866ToUtf8(label));
        return static_cast<int>(sides.size()) != stopAtSide;
    }
    static void ShowProgress(const std::string &line) { progress.push_back(Cp866ToUtf8(line)); }
    static void Tell(const std::string &utf8) { heard.push_back(utf8); }

    static inline const OperatorRecord Record = {
        ReportError, FatalStop, ConfirmSide, ShowProgress, PrinterFailure::AskOperator,
        nullptr,     nullptr,   nullptr,     nullptr};
    // The same, and hears what destinations and commands say, as the
    // operator without the screen does.
    static inline const OperatorRecord Hearing = {
        ReportError, FatalStop, ConfirmSide, ShowProgress, PrinterFailure::AskOperator,
        Tell,        nullptr,   nullptr,     nullptr};

    static void Use(int stopAt = 0) {
        sides.clear();
        progress.clear();
        errors.clear();
        subjects.clear();
        fatal.clear();
        errorWindowShown.clear();
        answers.clear();
        heard.clear();
        stopAtSide = stopAt;
        UseOperator(&Record);
        HeadlessOnEmpty(nullptr);
    }
};

class OperatorRecordTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        Settings.LinesPerPage = 3;
        Settings.LineWidth = 20;
    }
    void TearDown() override {
        UseOperator(nullptr);
        PrintTest::TearDown();
    }
};

// The same booklets, stopped at the same side, print the same bytes whether
// the user at the screen answers or the test's record does, and the record
// is told the labels the print window shows.
TEST_F(OperatorRecordTest, DrivesABookletPrintAsTheScreenDoes) {
    LoadPages(41); // booklet 2 is page 41 alone
    struct Case {
        int stopAt; // the side answered with Esc, 0 for none
        std::vector<std::string> progress;
    } cases[] = {
        {0, {"Печатается тетрадь 1", "Печатается тетрадь 2", ""}},
        {3, {"Печатается тетрадь 1", ""}},
        {21, {"Печатается тетрадь 1", "Печатается тетрадь 2", ""}}, // booklet 2's only side
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stopAt);
        std::filesystem::remove(OutPath());
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        UseOperator(nullptr);
        Operator::Install();
        for (int s = 1; s < c.stopAt; ++s)
            Operator::answers.push_back({Key::Enter});
        if (c.stopAt) Operator::answers.push_back({Key::Esc});
        EXPECT_EQ(PrintBooklets(1, 2), c.stopAt == 0);
        const std::string atTheScreen = Printed();
        const std::vector<std::string> labels = Operator::prompts;

        std::filesystem::remove(OutPath());
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Told::Use(c.stopAt);
        EXPECT_EQ(PrintBooklets(1, 2), c.stopAt == 0);
        EXPECT_TRUE(Printed() == atTheScreen);
        EXPECT_EQ(Told::sides, labels);
        EXPECT_EQ(Told::sides.front(), "Печатаются страницы 1 и 40");
        EXPECT_EQ(Told::progress, c.progress);
        EXPECT_TRUE(Told::errors.empty());
        EXPECT_EQ(ShownWindowCount(), 0);
    }
}

// Errors reach the record with what they are about, and its answer is the
// key: Esc refuses the retry of a printer that is not ready.
TEST_F(OperatorRecordTest, HearsErrorsAndItsKeyDecides) {
    Told::Use();
    LoadText("missing.txt");
    EXPECT_TRUE(Document.NoTextLoaded);
    EXPECT_EQ(Told::errors, (std::vector<std::string>{"Не могу открыть файл"}));
    EXPECT_EQ(Told::subjects[0].file, "missing.txt");
    EXPECT_EQ(Told::subjects[0].reason, ENOENT);

    LoadPages(4);
    Told::Use();
    Told::answers = {Key::Enter, Key::Esc};
    PrinterFailWrites(1, -1);
    EXPECT_FALSE(PrintRun(1, 4));
    EXPECT_EQ(Told::errors,
              (std::vector<std::string>{"Принтер не готов к печати", "Принтер не готов к печати"}));
    EXPECT_EQ(Told::errorWindowShown, (std::vector<bool>{false, false}));
    // The printer's failure names the destination, and offers the chooser.
    EXPECT_EQ(Told::subjects[0].file, OutPath());
    EXPECT_TRUE(Told::subjects[0].printer);
    EXPECT_EQ(Told::sides.size(), 1u);
    PrinterFailWrites(0, 0);
    EXPECT_EQ(Printed(), "");
}

// The fatal stop tells the record and ends the program; the screen is left
// alone and nothing goes to the console.
TEST_F(OperatorRecordTest, HearsTheFatalStopBeforeTheProgramEnds) {
    DisposePageStore();
    UseHeadlessBackend(); // the console as yet unwritten
    std::filesystem::create_directory(PageStoreFileName);
    std::ofstream(std::string(PageStoreFileName) + "/x");
    Told::Use();
    try {
        CreatePageStore();
        FAIL() << "CreatePageStore returned";
    } catch (const HaltCalled &h) {
        EXPECT_EQ(h.code, 1);
    }
    ASSERT_EQ(Told::fatal.size(), 2u);
    EXPECT_EQ(Told::fatal[0], "Не могу создать временный файл");
    EXPECT_NE(Told::fatal[1].find(std::string(PageStoreFileName) + ": "), std::string::npos);
    EXPECT_FALSE(ScreenEnded());
    EXPECT_EQ(HeadlessConsoleOutput(), "");
    std::filesystem::remove_all(PageStoreFileName);
}

// A destination says what it has to say to the operator, never to standard
// error itself: a queue's reason is heard by an operator who listens and by
// nobody else, and a print command's own errors reach standard error only
// where the operator hears commands.
TEST_F(OperatorRecordTest, DestinationsTellTheOperatorNeverStandardError) {
    const std::string errPath = OutPath() + ".stderr";
    const int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errFile, 0);
    std::fflush(stderr);
    const int savedErr = dup(2);
    dup2(errFile, 2);
    close(errFile);
    const std::string command = "|echo from-the-command >&2; cat >/dev/null";
    for (const OperatorRecord *op : {&Told::Hearing, &Told::Record}) {
        Told::Use();
        UseOperator(op);
        ReportCups("laser", "остановлена");
        ASSERT_TRUE(PrinterOpenAtStartUp(command));
        EXPECT_TRUE(PrinterWrite("x"));
        EXPECT_TRUE(PrinterEndCommand());
        if (op == &Told::Hearing) {
            EXPECT_EQ(Told::heard, std::vector<std::string>{"очередь CUPS laser: остановлена"});
        } else {
            EXPECT_TRUE(Told::heard.empty());
        }
    }
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    std::ifstream in(errPath);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "from-the-command\n") << "once, for the operator who hears commands";
    ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
}

} // namespace
