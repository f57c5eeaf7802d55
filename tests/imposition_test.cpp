// The byte stream of a print run against the order of the sheet sides, the
// halves each page takes and the form of every printed line.
#include "document/page_buffer.h"
#include "document/running_head.h"
#include "output/escp/escp_composer.h"
#include "output/job/print_options.h"
#include "output/print_run.h"
#include "output/side_composer.h"
#include "print_test_support.h"

namespace {

constexpr int L = 3;  // lines per page, so that a side is short to read
constexpr int W = 20; // line width

struct Look {
    int offset = 0;
    int margin = 0;
    bool underline = false;
};

struct Side {
    const char *prompt; // the two numbers of the label
    int left, right;    // page numbers; 0 for a blank half
};

// What a page prints in slot t: head at the foot, centred "Page N".
std::string PageSlot(int p, int t, const Look &look) {
    if (p == 0) return "";
    if (t >= 3 && t <= L + 2)
        return std::string(look.margin, ' ') + "p" + std::to_string(p) + "l" +
               std::to_string(t - 2);
    if (t == L + 4) {
        std::string head = CenterText("Page " + std::to_string(p + look.offset), W);
        return look.underline
                   ? std::string("\x1B\x2D\x01", 3) + head + std::string("\x1B\x2D\x00", 3)
                   : head;
    }
    return "";
}

std::string SideBytes(const Side &s, const Look &look) {
    std::string out = std::string("\x1B\x41\x08\x0F\r\n", 6);
    for (int t = 1; t <= L + 4; ++t) {
        std::string right = PageSlot(s.right, t, look);
        if (t == 1 || t == L + 4)
            right = PadRight(right, W); // head and foot slots keep their blanks
        out += PadRight(PageSlot(s.left, t, look), W) + right + "\r\n";
    }
    return out + "\x12\x0C";
}

struct Case {
    const char *name;
    int first, last;
    Look look;
    std::vector<Side> sides;
};

class ImpositionTest : public PrintTest {
  protected:
    void TearDown() override {
        UseSideComposer(nullptr);
        PrintTest::TearDown();
    }
};

// What the printer language was handed for each side, the stream still made
// by ESC/P.
struct HandedSide {
    std::uint16_t left, right;
    bool first;
};
std::vector<HandedSide> Handed;
void RecordAndCompose(const SheetSide &side, SideStream &out) {
    Handed.push_back({side.pages[LeftPage], side.pages[RightPage], side.firstOfRun});
    EscpComposer.compose(side, out);
}
const SideComposerRec Recording = {RecordAndCompose};

TEST_F(ImpositionTest, StreamFollowsTheSheetSideOrder) {
    const Case cases[] = {
        {"1 page", 1, 1, {}, {{"1 и 4", 0, 1}}},
        {"2 pages", 1, 2, {}, {{"1 и 4", 0, 1}, {"2 и 3", 2, 0}}},
        {"3 pages", 1, 3, {}, {{"1 и 4", 0, 1}, {"2 и 3", 2, 3}}},
        {"4 pages", 1, 4, {}, {{"1 и 4", 4, 1}, {"2 и 3", 2, 3}}},
        {"5 pages", 1, 5, {}, {{"1 и 8", 0, 1}, {"2 и 7", 2, 0}, {"3 и 6", 0, 3}, {"4 и 5", 4, 5}}},
        {"8 pages", 1, 8, {}, {{"1 и 8", 8, 1}, {"2 и 7", 2, 7}, {"3 и 6", 6, 3}, {"4 и 5", 4, 5}}},
        {"even start", 2, 5, {}, {{"2 и 5", 2, 5}, {"3 и 4", 4, 3}}},
        {"page 2 alone", 2, 2, {}, {{"2 и 5", 2, 0}}},
        {"number offset 9",
         1,
         8,
         {9, 0, false},
         {{"10 и 17", 8, 1}, {"11 и 16", 2, 7}, {"12 и 15", 6, 3}, {"13 и 14", 4, 5}}},
        {"left margin", 1, 4, {0, 4, false}, {{"1 и 4", 4, 1}, {"2 и 3", 2, 3}}},
        {"underlined heads", 1, 3, {0, 0, true}, {{"1 и 4", 0, 1}, {"2 и 3", 2, 3}}},
    };
    Settings.LinesPerPage = L;
    LoadPages(8);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings.LineWidth = W;
        Settings.NumberOffset = static_cast<std::uint8_t>(c.look.offset);
        Settings.LeftMargin = static_cast<std::uint8_t>(c.look.margin);
        Settings.UnderlineHead = c.look.underline;
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
        Handed.clear();
        UseSideComposer(&Recording);

        EXPECT_TRUE(
            PrintRun(static_cast<std::uint16_t>(c.first), static_cast<std::uint16_t>(c.last)));

        std::string expected;
        std::vector<std::string> prompts;
        for (const Side &s : c.sides) {
            expected += SideBytes(s, c.look);
            prompts.push_back(std::string("Печатаются страницы ") + s.prompt);
        }
        EXPECT_EQ(Printed(), expected);
        EXPECT_EQ(Operator::prompts, prompts);
        EXPECT_EQ(ShownWindowCount(), 0);
        // The record names the same pages as its stream, and only the first
        // side is the run's first.
        ASSERT_EQ(Handed.size(), c.sides.size());
        for (std::size_t i = 0; i < Handed.size(); ++i) {
            EXPECT_EQ(Handed[i].left, c.sides[i].left) << i;
            EXPECT_EQ(Handed[i].right, c.sides[i].right) << i;
            EXPECT_EQ(Handed[i].first, i == 0) << i;
        }
    }
}

// Manual duplex: the fronts of the sheets, the stack turned by the operator,
// then the backs from the last sheet's on, each half starting as a job of its
// own; a side of blanks alone is never printed.
TEST_F(ImpositionTest, ManualDuplexPrintsTheFrontsThenTheBacksFromTheLastSheet) {
    struct ManualCase {
        int last;
        std::vector<HandedSide> sides;
    } cases[] = {
        {8, {{8, 1, true}, {6, 3, false}, {4, 5, true}, {2, 7, false}}},
        {5, {{0, 1, true}, {0, 3, false}, {4, 5, true}, {2, 0, false}}},
        {2, {{0, 1, true}, {2, 0, true}}},
        {1, {{0, 1, true}}},
    };
    Settings.LinesPerPage = L;
    Settings.LineWidth = W;
    LoadPages(8);
    PrintOptionsRec manual;
    manual.duplex = DuplexMode::Manual;
    for (const ManualCase &c : cases) {
        SCOPED_TRACE(c.last);
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath(), manual));
        Operator::Install();
        Handed.clear();
        UseSideComposer(&Recording);
        EXPECT_TRUE(PrintRun(1, static_cast<std::uint16_t>(c.last)));
        ASSERT_EQ(Handed.size(), c.sides.size());
        for (std::size_t i = 0; i < Handed.size(); ++i) {
            EXPECT_EQ(Handed[i].left, c.sides[i].left) << i;
            EXPECT_EQ(Handed[i].right, c.sides[i].right) << i;
            EXPECT_EQ(Handed[i].first, c.sides[i].first) << i;
        }
        EXPECT_EQ(ShownWindowCount(), 0);
    }
    // Esc at the turn of the stack prints no back.
    ASSERT_TRUE(PrinterOpenAtStartUp(OutPath(), manual));
    Operator::Install();
    Operator::answers = {{Key::Enter}, {Key::Enter}, {Key::Esc}};
    Handed.clear();
    EXPECT_FALSE(PrintRun(1, 8));
    EXPECT_EQ(Handed.size(), 2u);
    EXPECT_EQ(ShownWindowCount(), 0);
}

// A side's record holds each line as the page has it and in Unicode, the
// margin of body lines, and the underline on the head alone.
TEST_F(ImpositionTest, SideRecordHoldsTheLinesInBothForms) {
    Settings.LinesPerPage = 1;
    Settings.LeftMargin = 2;
    ClearPageBuffer(0);
    ClearPageBuffer(1);
    const PageGeometry g = CurrentPageGeometry();
    ::PageSlot(1, 3).assign("\x8F\xE0\xA8 x"); // "При x" in CP866
    ::PageSlot(1, g.headSlot).assign("head");
    HeadUnderlined[1] = true;
    static SheetSide side;
    ReadSheetSide(side, g);
    const SideLine &body = side.lines[RightPage][3 - 1],
                   &head = side.lines[RightPage][g.headSlot - 1];
    EXPECT_EQ(body.text, "\x8F\xE0\xA8 x");
    EXPECT_EQ(body.utf8, "При x");
    EXPECT_EQ(body.margin, 2);
    EXPECT_FALSE(body.underlined);
    EXPECT_EQ(head.utf8, "head");
    EXPECT_EQ(head.margin, 0);
    EXPECT_TRUE(head.underlined);
    EXPECT_FALSE(side.lines[LeftPage][g.headSlot - 1].underlined);
}

// The oracle above, pinned to literal bytes for one side: a blank left half
// is still padded, a blank right half is trimmed except in the head and foot
// slots, and an underlined foot keeps its closing 0x00.
TEST_F(ImpositionTest, OnePageSideLiterally) {
    Settings.LinesPerPage = 1;
    LoadPages(2);
    Settings.LineWidth = 8;
    Settings.UnderlineHead = 1;
    ASSERT_TRUE(PrintRun(2, 2)); // page 2 on the left, the right half blank
    const std::string blanks(8, ' ');
    const std::string expected = std::string("\x1B\x41\x08\x0F\r\n", 6) + blanks + blanks +
                                 "\r\n" +              // slot 1: no head at the top
                                 blanks + "\r\n" +     // separator
                                 "p2l1    " + "\r\n" + // body
                                 blanks + "\r\n" +     // separator
                                 std::string("\x1B\x2D\x01", 3) + " Page 2 " +
                                 std::string("\x1B\x2D\x00", 3) + blanks + "\r\n" + // foot
                                 "\x12\x0C";
    EXPECT_EQ(Printed(), expected);
}

// The underline codes count as characters of the head line, which is cut to
// 106 characters: a long underlined head loses its closing code, or part of it.
TEST_F(ImpositionTest, UnderlinedHeadIsCutWithItsCodes) {
    Settings.LinesPerPage = 1;
    const std::string on("\x1B\x2D\x01", 3), off("\x1B\x2D\x00", 3);
    const struct {
        std::size_t chars;
        std::string printed; // the left half
    } cases[] = {
        {100, on + std::string(100, 'h') + off},
        {101, on + std::string(101, 'h') + off.substr(0, 2)},
        {103, on + std::string(103, 'h')},
        {110, on + std::string(103, 'h')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chars);
        ClearPageBuffer(1);
        ClearPageBuffer(0);
        const PageGeometry g = CurrentPageGeometry();
        ::PageSlot(0, g.headSlot).assign(std::string(c.chars, 'h'));
        HeadUnderlined[0] = true;
        static SheetSide side;
        ReadSheetSide(side, g);
        std::string line;
        AppendEscpLine(line, side, g.headSlot);
        EXPECT_EQ(line, c.printed + std::string(100, ' ') + "\r\n");
    }
}

} // namespace
