// The print run at its prompts: what the operator sees, Esc at each place it
// can be pressed, and a printer that fails.
#include <algorithm>

#include "output/escp/escp_composer.h"
#include "print_test_support.h"

namespace {

class PrintRunTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        Settings.LinesPerPage = 3;
        Settings.LineWidth = 20;
        LoadPages(4);
    }
    // The stream of pages first to last with Enter at every prompt.
    std::string Reference(std::uint16_t first, std::uint16_t last) {
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        EXPECT_TRUE(PrintRun(first, last));
        std::string s = Printed();
        EXPECT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        return s;
    }
    // The first n writes of a stream: each ends with CR LF.
    static std::string Lines(const std::string &s, int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = s.find("\r\n", at) + 2;
        return s.substr(0, at);
    }
    static const std::string &SetupCodes() {
        static const std::string s("\x1B\x41\x08\x0F\r\n", 6);
        return s;
    }
};

TEST_F(PrintRunTest, PromptNamesThePagesInGreenWindow) {
    EXPECT_TRUE(PrintRun(1, 1));
    ASSERT_EQ(Operator::prompts.size(), 1u);
    EXPECT_EQ(Operator::prompts[0], "Печатаются страницы 1 и 4");
    EXPECT_EQ(Operator::hints[0], "Enter - печать; Esc - выход");
    EXPECT_EQ(Operator::promptAttrs[0], std::make_pair(0x2F, 0x2E));
    // The label is centred in the 33 inner columns of (23,12)-(57,16).
    EXPECT_EQ(ScreenRowUtf8(14, 24, 56), std::string(33, ' ')); // window gone again
    EXPECT_EQ(ShownWindowCount(), 0);
}

TEST_F(PrintRunTest, EscStopsTheRunWhereverPressed) {
    const std::string full = Reference(1, 4);
    const std::size_t sideLen = full.size() / 2;
    PtyPrinter device;
    ASSERT_FALSE(device.path.empty());
    struct Case {
        const char *where;
        bool onDevice;
        std::vector<std::vector<std::uint16_t>> answers;
        std::string printed;
    } cases[] = {
        {"first prompt", false, {{Key::Esc}}, ""},
        {"second prompt", false, {{Key::Enter}, {Key::Esc}}, full.substr(0, sideLen)},
        // A file takes a side in one write after its set-up; a device a
        // line at a time, and stops after the line.
        {"during a side", false, {{Key::Enter, Key::Esc}}, full.substr(0, sideLen)},
        {"during a side on a device", true, {{Key::Enter, Key::Esc}}, Lines(full, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        std::filesystem::remove(OutPath()); // a print that sends nothing leaves it
        ASSERT_TRUE(PrinterOpenAtStartUp(c.onDevice ? device.path : OutPath()));
        Operator::Install();
        for (const auto &a : c.answers)
            Operator::answers.push_back(a);
        EXPECT_FALSE(PrintRun(1, 4));
        EXPECT_EQ(c.onDevice ? device.Take() : Printed(), c.printed);
        EXPECT_EQ(ShownWindowCount(), 0);
    }
}

TEST_F(PrintRunTest, OtherKeysAreIgnoredAndKeysTypedAheadDiscarded) {
    const std::string full = Reference(1, 4);
    // Typed before the prompt: flushed. At the prompt: only Enter or Esc
    // count. During the side: swallowed.
    HeadlessPushKey(Key::Esc);
    Operator::answers.push_back({Key::Char('x'), Key::F1, Key::Enter, Key::Char('y')});
    EXPECT_TRUE(PrintRun(1, 4));
    EXPECT_EQ(Printed(), full);
    EXPECT_EQ(Operator::prompts.size(), 2u);
}

TEST_F(PrintRunTest, PrinterNotReadyAsksAndRetriesTheSetUp) {
    const std::string full = Reference(1, 4);
    PrinterFailWrites(1, 2); // the set-up codes fail twice
    EXPECT_TRUE(PrintRun(1, 4));
    EXPECT_EQ(Operator::errors,
              (std::vector<std::string>{"Принтер не готов к печати", "Принтер не готов к печати"}));
    EXPECT_EQ(Printed(), full);
    EXPECT_EQ(Operator::prompts.size(), 2u); // no new prompt for a retry
}

TEST_F(PrintRunTest, EscAtThePrinterMessageEndsTheRun) {
    PrinterFailWrites(1, -1);
    Operator::errorAnswers.push_back(Key::Esc);
    EXPECT_FALSE(PrintRun(1, 4));
    EXPECT_EQ(Operator::errors.size(), 1u);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(ShownWindowCount(), 0);
}

TEST_F(PrintRunTest, FailedLineIsWrittenAgainSilently) {
    // One side of a page. On a device: write 1 the set-up, 2..8 the seven
    // lines, 9 the end-of-side codes; into a file: the set-up, then the rest
    // of the side in write 2.
    const std::string full = Reference(1, 1);
    PtyPrinter device;
    ASSERT_FALSE(device.path.empty());
    struct Case {
        bool onDevice;
        int nth;
    } cases[] = {{false, 2}, {true, 2}, {true, 5}, {true, 8}, {true, 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.onDevice ? "device" : "file") + ", write " +
                     std::to_string(c.nth));
        ASSERT_TRUE(PrinterOpenAtStartUp(c.onDevice ? device.path : OutPath()));
        std::filesystem::remove(OutPath()); // a print that sends nothing leaves it
        Operator::Install();
        PrinterFailWrites(c.nth, 3);
        EXPECT_TRUE(PrintRun(1, 1));
        EXPECT_EQ(c.onDevice ? device.Take() : Printed(), full);
        EXPECT_TRUE(Operator::errors.empty());
    }
}

TEST_F(PrintRunTest, EscEndsTheSilentRetries) {
    PrinterFailWrites(2, -1);
    Operator::answers.push_back({Key::Enter, Key::Esc});
    EXPECT_FALSE(PrintRun(1, 1));
    EXPECT_EQ(Printed(), SetupCodes());
}

TEST_F(PrintRunTest, WithoutAnOperatorAFailureStopsTheRun) {
    const std::string full = Reference(1, 4);
    const std::size_t sideLen = full.size() / 2;
    PtyPrinter device;
    ASSERT_FALSE(device.path.empty());
    // An operator who is not there: the screen's, but a failure stops the run.
    OperatorRecord absent = ScreenOperator;
    absent.printerFailure = PrinterFailure::StopRun;
    UseOperator(&absent);
    // What was written before the failing write stays written.
    struct Case {
        bool onDevice;
        int nth;
        std::string printed;
    } cases[] = {
        {false, 1, ""},
        {false, 2, SetupCodes()},
        {false, 3, full.substr(0, sideLen)},
        {false, 4, full.substr(0, sideLen) + SetupCodes()},
        {true, 1, ""},
        {true, 4, Lines(full, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.onDevice ? "device" : "file") + ", write " +
                     std::to_string(c.nth));
        ASSERT_TRUE(PrinterOpenAtStartUp(c.onDevice ? device.path : OutPath()));
        PrinterFailWrites(c.nth, 1);
        std::filesystem::remove(OutPath()); // a print that sends nothing leaves it
        EXPECT_FALSE(PrintRun(1, 4));
        EXPECT_TRUE(LastRunPrinterFailed());
        EXPECT_TRUE(Operator::errors.empty());
        EXPECT_EQ(c.onDevice ? device.Take() : Printed(), c.printed);
    }
    std::filesystem::remove(OutPath()); // a print that sends nothing leaves it
    ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
    EXPECT_TRUE(PrintRun(1, 4));
    EXPECT_FALSE(LastRunPrinterFailed());
    UseOperator(nullptr);
}

// A printer of a named model is reset and told that 0x80-0x9F are the
// capitals at the start of the run; a 24-pin one gets ESC 3 20 where the
// stream has ESC A 8. Everything else stays byte for byte.
TEST_F(PrintRunTest, ANamedPrinterModelIsSetUpAtTheStartOfTheRun) {
    const std::string plain = Reference(1, 4);
    const std::string init("\x1B\x40\x1B\x36", 4);
    const std::string nine = init + plain;
    std::string twentyFour = plain;
    for (std::size_t at = 0; (at = twentyFour.find("\x1B\x41\x08", at)) != std::string::npos;)
        twentyFour.replace(at, 3, "\x1B\x33\x14");
    twentyFour = init + twentyFour;
    const struct {
        PrinterModel model;
        const std::string &stream;
    } cases[] = {{PrinterModel::Plain, plain},
                 {PrinterModel::NinePin, nine},
                 {PrinterModel::TwentyFourPin, twentyFour}};
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        EscpSetupRec setup;
        setup.model = c.model;
        UseEscpSetup(&setup);
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        EXPECT_TRUE(PrintRun(1, 4));
        EXPECT_EQ(Printed(), c.stream);
        UseEscpSetup(nullptr); // the set-up goes with this scope
    }
    EXPECT_EQ(std::count(twentyFour.begin(), twentyFour.end(), '\x14'), 2); // one per side
}

TEST_F(PrintRunTest, RangeOutsideTheTextPrintsNothing) {
    for (auto r : {std::pair<int, int>{0, 2}, {3, 2}, {1, 5}}) {
        EXPECT_FALSE(
            PrintRun(static_cast<std::uint16_t>(r.first), static_cast<std::uint16_t>(r.second)));
    }
    EXPECT_TRUE(Operator::prompts.empty());
    EXPECT_EQ(Printed(), "");
}

} // namespace
