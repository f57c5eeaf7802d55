#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "output/job/print_options.h"
#include "tests/support/temp_tree.h"

namespace {

// The paper in use: --paper= first, then the system's setting as libpaper
// reads it (PAPERSIZE, then the file PAPERCONF names), else A4.
TEST(PaperInUse, TheOptionThenTheSystemsSettingThenA4) {
    TempTree tree;
    const std::string conf = tree.root + "/papersize";
    std::ofstream(conf) << "# written by hand\n\n  Letter  \n";
    struct Case {
        bool given;
        PaperSize option;
        const char *papersize, *paperconf;
        PaperSize want;
        const char *notTaken = ""; // the system's name that is told as not taken
    };
    const Case cases[] = {
        {true, PaperSize::A4, "letter", nullptr, PaperSize::A4},
        {true, PaperSize::Letter, "a4", nullptr, PaperSize::Letter},
        {false, PaperSize::A4, "letter", nullptr, PaperSize::Letter},
        {false, PaperSize::A4, "LETTER", nullptr, PaperSize::Letter},
        {false, PaperSize::Letter, "a4", nullptr, PaperSize::A4},
        {false, PaperSize::A4, "legal", nullptr, PaperSize::Legal},
        {false, PaperSize::A4, "A5", nullptr, PaperSize::A5},
        {false, PaperSize::Letter, "b5", nullptr, PaperSize::A4, "b5"}, // no sheet of that size
        {true, PaperSize::A5, "b5", nullptr, PaperSize::A5}, // the option's paper: nothing told
        {false, PaperSize::A4, "", conf.c_str(), PaperSize::Letter},
        {false, PaperSize::A4, nullptr, conf.c_str(), PaperSize::Letter},
        {false, PaperSize::Letter, nullptr, "/nonexistent/papersize", PaperSize::A4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.papersize ? c.papersize : "(unset)") + " " +
                     (c.paperconf ? c.paperconf : "(unset)"));
        PrintOptionsRec options;
        options.paperGiven = c.given;
        options.paper = c.option;
        c.papersize ? setenv("PAPERSIZE", c.papersize, 1) : unsetenv("PAPERSIZE");
        c.paperconf ? setenv("PAPERCONF", c.paperconf, 1) : unsetenv("PAPERCONF");
        EXPECT_EQ(PaperInUse(options), c.want);
        EXPECT_EQ(SystemPaperNotTaken(options), c.notTaken);
    }
    unsetenv("PAPERSIZE");
    unsetenv("PAPERCONF");
}

} // namespace
