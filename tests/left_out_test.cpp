// What a print put '?' for, said in the program's words with Russian's
// forms of the count.
#include <gtest/gtest.h>

#include "base/cp866.h"
#include "output/left_out.h"

namespace {

TEST(LeftOut, NotesNameTheCountAndWhy) {
    struct Case {
        LeftOutReason why;
        unsigned long count;
        const char *note;
    } cases[] = {
        {LeftOutReason::NoCp866Place, 0, ""},
        {LeftOutReason::NoCp866Place, 1,
         "1 знак напечатан как «?» (в CP866 для матричного принтера их нет)"},
        {LeftOutReason::NoCp866Place, 3,
         "3 знака напечатаны как «?» (в CP866 для матричного принтера их нет)"},
        {LeftOutReason::NoCp866Place, 3525,
         "3525 знаков напечатаны как «?» (в CP866 для матричного принтера их нет)"},
        {LeftOutReason::NoCp866Place, 11,
         "11 знаков напечатаны как «?» (в CP866 для матричного принтера их нет)"},
        {LeftOutReason::ControlCode, 21,
         "21 управляющий знак напечатан как «?» (принтер выполнил бы их как команды)"},
        {LeftOutReason::ControlCode, 112,
         "112 управляющих знаков напечатаны как «?» (принтер выполнил бы их как команды)"},
        {LeftOutReason::NoFont, 42,
         "42 знака напечатаны как «?» (их нет ни в одном установленном шрифте)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeftOutNote(c.why, c.count), c.note) << c.count;
}

// The counts add up until they are begun afresh; every reason that counted
// has its line, and the panel one short line for all of them.
TEST(LeftOut, CountsAddUpUntilCleared) {
    ClearLeftOut();
    EXPECT_EQ(LeftOutNotes(), "");
    EXPECT_EQ(LeftOutPanelNote(), "");
    AddLeftOut(LeftOutReason::NoFont, 2);
    AddLeftOut(LeftOutReason::NoCp866Place, 1);
    AddLeftOut(LeftOutReason::NoFont, 3);
    EXPECT_EQ(LeftOutNotes(),
              "1 знак напечатан как «?» (в CP866 для матричного принтера их нет)\n"
              "5 знаков напечатаны как «?» (их нет ни в одном установленном шрифте)");
    EXPECT_EQ(Cp866ToUtf8(LeftOutPanelNote()), "Напечатано \"?\" вместо 6 знаков");
    ClearLeftOut();
    EXPECT_EQ(LeftOutCount(LeftOutReason::NoFont), 0u);
}

} // namespace
