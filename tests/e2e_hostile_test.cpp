// The real binary against what a careless user or a hostile neighbour may do
// to it: files it must leave alone, signals, limits and terminals it cannot
// draw on. Each time it ends through its exit handler or refuses cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/tmux.h"

namespace {

constexpr const char *InternalError = "Internal error, call for Tobrin Works!";
constexpr const char *PageStoreName = "PAMFLEXP.$@$";

std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Hostile : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
    void TearDown() override { TmuxKill(s); }
    std::string File(const char *name) const { return s.workDir + "/" + name; }
    TmuxSession s;
};

// A file destination is opened at the first write of a print: starting and
// leaving costs a text named there nothing.
TEST_F(Hostile, PrinterFileIsLeftAloneUntilSomethingIsPrinted) {
    s.shellBefore = "printf 'the text\\r\\n' > BOOK.TXT; ";
    ASSERT_TRUE(TmuxStartAtMenu(s, "--printer=BOOK.TXT"));
    TmuxSendKeys(s, {"Escape"});
    EXPECT_EQ(TmuxExitCode(s), 0) << TmuxCapture(s);
    EXPECT_EQ(Slurp(File("BOOK.TXT")), "the text\r\n");
}

} // namespace
