#include <cstdlib>
#include <ctime>

#include "base/cp866.h"
#include "base/text_cells.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/running_head.h"
#include "document_test_support.h"

namespace {

// A one-character string, so that it joins with + to the literals in the tables below.
const std::string P(1, NumberPlaceholder);
std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

class RunningHeadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaultSettings();
        ClearPageBuffer(0);
    }
    // What PutHeadLine leaves in the head slot, which was not empty before.
    static std::string HeadLineOf(std::uint16_t page) {
        ClearPageBuffer(0);
        PageSlot(0, CurrentPageGeometry().headSlot).assign("body");
        PutHeadLine(page, 0);
        return SlotText(0, CurrentPageGeometry().headSlot);
    }
};

TEST_F(RunningHeadTest, EveryCombinationOfNumberingAndHeadText) {
    const std::string chapter = "Глава"_cp;                                       // 5 characters
    const std::string longText = std::string(60, 'x') + P + std::string(49, 'y'); // 110
    struct Case {
        const char *what;
        bool number, noFirst, underline;
        std::uint8_t offset, align;
        std::string text;
        std::uint16_t page;
        std::string head;
    } cases[] = {
        {"defaults: centred foot", true, false, false, 0, 2, "Page " + P, 7,
         Blanks(47) + "Page 7" + Blanks(47)},
        {"numbering starts at 5", true, false, false, 4, 2, "Page " + P, 1,
         Blanks(47) + "Page 5" + Blanks(47)},
        {"no placeholder: number first", true, false, false, 0, 0, chapter, 12,
         "12 " + chapter + Blanks(92)},
        {"empty text: number and a blank", true, false, false, 0, 2, "", 3,
         Blanks(49) + "3 " + Blanks(49)},
        {"right aligned", true, false, false, 0, 1, "Page " + P, 7, Blanks(94) + "Page 7"},
        {"unknown alignment leaves it", true, false, false, 0, 3, "Page " + P, 7, "Page 7"},
        // The second is a control code, which no printer may be given.
        {"only the first placeholder", true, false, false, 0, 0, "a" + P + "b" + P, 7,
         "a7b?" + Blanks(96)},
        {"underlined: the text, flagged", true, false, true, 0, 2, "Page " + P, 7,
         Blanks(47) + "Page 7" + Blanks(47)},
        {"long head: not aligned, cut to the slot", true, false, true, 0, 2, longText, 7,
         std::string(60, 'x') + "7" + std::string(45, 'y')},
        {"page 1 without number: no head at all", true, true, false, 0, 2, chapter, 1, "body"},
        {"page 2 numbered all the same", true, true, false, 0, 0, chapter, 2,
         "2 " + chapter + Blanks(93)},
        {"numbering off, placeholder", false, false, true, 0, 2, "Page " + P, 7, ""},
        {"numbering off, empty", false, false, false, 0, 2, "", 7, ""},
        {"numbering off, plain text as stored", false, false, true, 0, 2, chapter, 7, chapter},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Settings.NumberPages = c.number;
        Settings.NoNumberOnFirstPage = c.noFirst;
        Settings.UnderlineHead = c.underline;
        Settings.NumberOffset = c.offset;
        Settings.HeadAlign = c.align;
        Settings.HeadText.assign(c.text);
        EXPECT_EQ(HeadLineOf(c.page), c.head);
        // The Unicode head is the same line, a control code shown as its picture.
        std::string unicode = Cp866ToUtf8(c.head);
        if (const std::size_t q = c.head.find('?'); q != std::string::npos)
            unicode.replace(q, 1, "\u25BA");
        EXPECT_EQ(UnicodeSlot(0, CurrentPageGeometry().headSlot), unicode);
        // Only a numbered head is underlined; the printer's codes are not in the page.
        EXPECT_EQ(HeadUnderlined[0], c.number && c.underline && c.head != "body");
    }
}

TEST_F(RunningHeadTest, PageGeometryFollowsPlaceAndLinesPerPage) {
    struct Case {
        std::uint8_t atTop, lines;
        int body, head, foot;
    } cases[] = {{0, 53, 53, 57, 1},
                 {0, 20, 20, 24, 1},
                 {1, 53, 53, 1, 57},
                 {0, 0, 1, 5, 1},
                 {0, 200, 53, 57, 1}};
    for (const Case &c : cases) {
        Settings.HeadAtTop = c.atTop;
        Settings.LinesPerPage = c.lines; // out-of-range values from a file stay inside the page
        const PageGeometry g = CurrentPageGeometry();
        EXPECT_EQ(g.bodyLines, c.body) << int(c.atTop) << "/" << int(c.lines);
        EXPECT_EQ(g.headSlot, c.head) << int(c.atTop) << "/" << int(c.lines);
        EXPECT_EQ(g.footSlot, c.foot) << int(c.atTop) << "/" << int(c.lines);
        EXPECT_EQ(g.slots, c.body + 4) << int(c.atTop) << "/" << int(c.lines);
    }
}

TEST_F(RunningHeadTest, OutputLineShiftsBodyLinesAndPadsToTheWidth) {
    Settings.LeftMargin = 10;
    PageSlot(0, 3).assign(std::string(100, 'a'));
    EXPECT_EQ(OutputLine(3, 0), Blanks(10) + std::string(100, 'a')) << "never cut";
    PageSlot(0, 4).assign("текст"_cp);
    // The margin counts towards the width: 10 + 5 + 85 = 100.
    EXPECT_EQ(OutputLine(4, 0), Blanks(10) + "текст"_cp + Blanks(85));
    EXPECT_EQ(OutputLine(2, 0), Blanks(100)) << "empty slot: the margin lies within the width";

    PutHeadLine(7, 0);
    EXPECT_EQ(OutputLine(57, 0), Blanks(47) + "Page 7" + Blanks(47)) << "head: no margin";
    Settings.UnderlineHead = 1;
    PutHeadLine(7, 0);
    EXPECT_EQ(OutputLine(57, 0), Blanks(47) + "Page 7" + Blanks(47));
    EXPECT_TRUE(HeadUnderlined[0]);
    ClearPageBuffer(0);
    EXPECT_FALSE(HeadUnderlined[0]) << "a blank page has no head";

    // Slots 1 and L + 4 never take the margin, whichever holds the head;
    // with no width to pad to, the margin shows.
    Settings.LineWidth = 0;
    // The foot moves to slot 10 + 4 = 14, so slot 57, the foot until now, is treated as a body
    // line and gets the margin.
    Settings.LinesPerPage = 10;
    Settings.LeftMargin = 3;
    ClearPageBuffer(0);
    PageSlot(0, 1).assign("top");
    PageSlot(0, 14).assign("foot");
    EXPECT_EQ(OutputLine(1, 0), "top");
    EXPECT_EQ(OutputLine(14, 0), "foot");
    EXPECT_EQ(OutputLine(13, 0), "   ");
    EXPECT_EQ(OutputLine(57, 0), "   ");
    EXPECT_EQ(OutputLine(2, 1), "   ") << "side 1 alike";
}

TEST_F(RunningHeadTest, AppendedLineIsCutAtOneShortStringAndTrimsOnlyTheText) {
    // The printed right half: the slot's text with the margin, blanks and
    // control bytes at its end gone, never padded; and any line at most
    // 255 characters, the padding going first.
    struct Case {
        const char *what;
        std::uint8_t width, margin;
        std::string text;
        bool trim;
        std::string line;
    } cases[] = {
        {"trimmed", 100, 4, "ab \x1B\x00 ", true, Blanks(4) + "ab"},
        {"only blanks: nothing, margin included", 100, 4, "  \t", true, ""},
        {"control bytes inside stay", 100, 0, std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"padding cut at 255", 255, 10, "x", false, Blanks(10) + "x" + Blanks(244)},
        {"text never cut below 255", 20, 10, std::string(106, 'y'), false,
         Blanks(10) + std::string(106, 'y')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Settings.LineWidth = c.width;
        Settings.LeftMargin = c.margin;
        PageSlot(1, 3).assign(c.text);
        // Text already in the string must survive, since the function appends.
        std::string out = "kept";
        AppendOutputLine(out, 3, 1, c.trim);
        EXPECT_EQ(out, "kept" + c.line);
    }
}

} // namespace

namespace {

class HeadFieldsTest : public RunningHeadTest {
  protected:
    void SetUp() override {
        RunningHeadTest::SetUp();
        Document.TypedName = "W72.TXT";
        Document.PageCount = 8;
        setenv("SOURCE_DATE_EPOCH", "1798977600", 1); // 03.01.2027 12:00 UTC
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("SOURCE_DATE_EPOCH");
        SetHeadWidth(0);
    }
};

TEST_F(HeadFieldsTest, FieldsAreFilledAndAHeadWithoutThemIsAsBefore) {
    struct Case {
        const char *what;
        std::string text, typed;
        std::uint8_t align;
        std::string head; // of page 3, right after its text (left-aligned)
    } cases[] = {
        {"name, number, pages, date", "%f: " + P + " / %n (%d)", "W72.TXT", 0,
         "W72.TXT: 3 / 8 (03.01.2027)"},
        {"a percent sign, and one that is no field", "100%% %x %", "W72.TXT", 0, "3 100% %x %"},
        {"a name as typed, path and all", "%f", "dir/Кн.txt", 0, "3 dir/Кн.txt"_cp},
        {"a name that does not fit keeps its end", "%f " + P,
         "/" + std::string(150, 'a') + "/end.txt", 0, ".." + std::string(88, 'a') + "/end.txt 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document.TypedName = c.typed;
        Settings.HeadAlign = c.align;
        Settings.HeadText.assign(c.text);
        const std::string head = HeadLineOf(3);
        EXPECT_EQ(TrimRight(head), c.head);
        EXPECT_LE(head.size(), 100u);
    }
    // In a width the head sets itself (the run's widest line, where the
    // program draws the sheets), the name is whole; the room kept for the
    // number is the text's highest one, in front of the head without a
    // placeholder.
    Settings.HeadAlign = 0;
    Document.TypedName = "W72.TXT";
    const struct {
        std::string text, head;
    } fitted[] = {
        {"%f: " + P + " / %n (%d)", "W72.TXT: 3 / 8 (03.01.2027)"},
        {"%f (%d)", "3 W72.TXT (03.01.2027)"},
    };
    for (const auto &c : fitted) {
        Settings.HeadText.assign(c.text);
        SetHeadWidth(0);
        SetHeadWidth(static_cast<int>(UnalignedHead(8).size()));
        EXPECT_EQ(HeadLineOf(3), c.head);
    }
    SetHeadWidth(0);
    // Unnumbered, the fields are filled in all the same.
    Settings.NumberPages = 0;
    Settings.HeadText.assign("%f, %n pages");
    Document.TypedName = "W72.TXT";
    EXPECT_EQ(HeadLineOf(3), "W72.TXT, 8 pages");
}

// A name CP866 has no place for is '?' in the printer's head and itself in
// the Unicode page's (a PDF's), cut from its front in cells where the head
// would not fit, and aligned as the CP866 head is.
TEST_F(HeadFieldsTest, ANameWithoutCp866PlaceIsWrittenInTheUnicodeHead) {
    const int slot = CurrentPageGeometry().headSlot;
    Settings.HeadText.assign("%f: " + P + " / %n");
    Settings.HeadAlign = 1;
    SetHeadWidth(30);
    const struct {
        std::string typed, cp866, unicode;
        int noPlace; // the '?' of the stream's head, counted with the page's
    } cases[] = {
        {"Ελληνικά.txt", "????????.txt: 3 / 8", "Ελληνικά.txt: 3 / 8", 8},
        {"文本?.txt", "???.txt: 3 / 8", "文本?.txt: 3 / 8", 2},
        // 23 columns of room: the name's last 21 after ".."
        {"αβγδεζηθικλμνξοπρστυφχψω.txt", "..?????????????????.txt: 3 / 8",
         "..θικλμνξοπρστυφχψω.txt: 3 / 8", 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Document.TypedName = c.typed;
        const std::string head = HeadLineOf(3);
        EXPECT_EQ(head, Blanks(30 - c.cp866.size()) + c.cp866);
        EXPECT_EQ(std::string(UnicodeSlot(0, slot)), Blanks(30 - TextCells(c.unicode)) + c.unicode);
        EXPECT_EQ(UnicodePageBuffers[0].marks.noPlace, c.noPlace);
    }
    // The run's width (where the program draws the sheets) is measured in
    // the wider form, so that a head that sets it keeps the whole name.
    SetHeadWidth(0);
    Document.TypedName = "文本.txt";
    EXPECT_EQ(HeadColumns(3), TextCells("文本.txt: 3 / 8"));
    Settings.NumberPages = 0;
    Settings.HeadText.assign("%f (%n)");
    EXPECT_EQ(HeadColumns(3), TextCells("文本.txt (8)"));
    Settings.NumberPages = 1;
    Settings.HeadText.assign("%f: " + P + " / %n");
    // A name CP866 holds leaves the Unicode head the CP866 one.
    Document.TypedName = "Кн.txt";
    HeadLineOf(3);
    EXPECT_EQ(std::string(UnicodeSlot(0, slot)), Cp866ToUtf8(SlotText(0, slot)));
}

TEST_F(HeadFieldsTest, AHeadWidthAlignsTheHeadInTheRunsLines) {
    Settings.HeadAlign = 1;
    SetHeadWidth(72);
    EXPECT_EQ(HeadLineOf(7), Blanks(66) + "Page 7");
    Settings.HeadAlign = 2;
    EXPECT_EQ(HeadLineOf(7), Blanks(33) + "Page 7" + Blanks(33));
    SetHeadWidth(0);
    EXPECT_EQ(HeadLineOf(7), Blanks(47) + "Page 7" + Blanks(47));
}

} // namespace
