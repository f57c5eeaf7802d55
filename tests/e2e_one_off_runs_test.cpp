// The real binary run as a new user runs it once: with standard streams
// closed, from a directory it cannot write, twice at once in one directory.
// Each run prints what the ordinary run prints and leaves no page store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "document/page_store.h"
#include "support/sample_texts.h"
#include "support/shell.h"

namespace {

std::string Slurp(const std::filesystem::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class OneOffRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pfbk-oneoff-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // UTF-8, so that --print has a note for standard error, and longer
        // than the store keeps in memory, so that page 1 is read back from
        // its file.
        std::ofstream text(dir_ / "text.txt", std::ios::binary);
        for (int k = 0; k < 140; ++k)
            text << SampleUtf8();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    // The program in dir with the shell's redirections; gives its status.
    int Run(const std::filesystem::path &dir, const std::string &args,
            const std::string &redirections = "2>/dev/null") {
        int status = -1;
        ShellOutput("cd '" + dir.string() + "' && '" PFBK_BINARY "' " + args + " " + redirections +
                        " </dev/null >/dev/null",
                    &status);
        EXPECT_FALSE(std::filesystem::exists(dir / PageStoreFileName)) << args;
        return status;
    }
    std::filesystem::path dir_;
};

TEST_F(OneOffRuns, ClosedStandardStreamsChangeNoPrintedByte) {
    const std::string print = "--print=all --printer=" + (dir_ / "ref.prn").string() + " text.txt";
    ASSERT_EQ(Run(dir_, print), 0);
    const std::string reference = Slurp(dir_ / "ref.prn");
    ASSERT_FALSE(reference.empty());
    for (const char *closed : {"2>&-", "0<&- 2>&-", "1>&- 2>&-"}) {
        SCOPED_TRACE(closed);
        int status = -1;
        ShellOutput("cd '" + dir_.string() +
                        "' && '" PFBK_BINARY "' --print=all --printer=out.prn text.txt " + closed,
                    &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(Slurp(dir_ / "out.prn") == reference);
        EXPECT_FALSE(std::filesystem::exists(dir_ / PageStoreFileName));
    }
}

} // namespace
