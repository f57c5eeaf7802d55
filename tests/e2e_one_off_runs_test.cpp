// The real binary run as a new user runs it once: with standard streams
// closed, from a directory it cannot write, twice at once in one directory.
// Each run prints what the ordinary run prints and leaves no page store.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/page_store.h"
#include "support/processes.h"
#include "support/sample_texts.h"
#include "support/shell.h"
#include "support/temp_tree.h"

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
        ASSERT_FALSE(tree_.root.empty());
        dir_ = tree_.root;
        // Where a store that cannot be in the working directory goes.
        tmp_ = dir_ / "tmp";
        std::filesystem::create_directory(tmp_);
        chmod(dir_.c_str(), 0755);
        chmod(tmp_.c_str(), 01777);
        // UTF-8, so that --print has a note for standard error, and longer
        // than the store keeps in memory, so that page 1 is read back from
        // its file.
        std::ofstream text(dir_ / "text.txt", std::ios::binary);
        for (int k = 0; k < 140; ++k)
            text << SampleUtf8();
    }
    // The shell's words that start the program, with TMPDIR for its
    // private directory.
    std::string Program(const std::string &binary = PFBK_BINARY) const {
        return "env -u XDG_RUNTIME_DIR TMPDIR='" + tmp_.string() + "' '" + binary + "' ";
    }
    bool NothingLeftInTmp() const { return std::filesystem::is_empty(tmp_); }
    // The shell's words that start the program as a user the file modes
    // bind: the super-user may read and write anywhere, so the run is then
    // another user's, of a copy of the program that user can reach wherever
    // the build lies (a clone in root's own 0700 home, for one).
    static std::string AsUserBoundByModes() {
        return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    }
    std::string ProgramBoundByModes() const {
        if (geteuid() != 0) return Program();
        const std::string binary = (dir_ / "pfbk").string();
        if (!std::filesystem::exists(binary)) {
            std::filesystem::copy_file(PFBK_BINARY, binary);
            chmod(binary.c_str(), 0755);
        }
        return AsUserBoundByModes() + Program(binary);
    }
    TempTree tree_{"pfbk-oneoff"};
    std::filesystem::path dir_, tmp_;
};

TEST_F(OneOffRuns, ClosedStandardStreamsChangeNoPrintedByte) {
    int status = -1;
    ShellOutput("cd '" + dir_.string() + "' && " + Program() +
                    "--print=all --printer=ref.prn text.txt 2>/dev/null",
                &status);
    ASSERT_EQ(status, 0);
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

// A directory the user may not write, such as a package's documentation:
// the store goes to a private directory of the run's own, which goes too.
TEST_F(OneOffRuns, ReadOnlyDirectoryPrintsWithTheStoreElsewhere) {
    const std::filesystem::path docs = dir_ / "docs";
    std::filesystem::create_directory(docs);
    std::filesystem::copy_file(dir_ / "text.txt", docs / "text.txt");
    chmod(docs.c_str(), 0555);
    chmod((docs / "text.txt").c_str(), 0444);
    const std::filesystem::path out = dir_ / "out";
    std::filesystem::create_directory(out);
    chmod(out.c_str(), 0777);
    int status = -1;
    const std::string err = ShellOutput("cd '" + docs.string() + "' && " + ProgramBoundByModes() +
                                            "--print=all --printer=" + out.string() +
                                            "/out.prn text.txt 2>&1 </dev/null",
                                        &status);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err.find("Не могу создать временный файл"), std::string::npos) << err;
    ShellOutput("cd '" + dir_.string() + "' && " + Program() +
                "--print=all --printer=ref.prn text.txt 2>/dev/null </dev/null");
    EXPECT_TRUE(Slurp(out / "out.prn") == Slurp(dir_ / "ref.prn"));
    EXPECT_FALSE(std::filesystem::exists(docs / PageStoreFileName));
    EXPECT_TRUE(NothingLeftInTmp());
}

// A directory that may be passed through but not listed (0311): a long
// name in it, typed from inside it and through it, prints as it did while
// the directory could be listed. Its DOS alias, which would want the
// listing, is nothing a print without the screen needs.
TEST_F(OneOffRuns, LongNameInADirectoryThatCannotBeListedPrints) {
    const std::filesystem::path hidden = dir_ / "hidden";
    std::filesystem::create_directory(hidden);
    const std::string name = "a long-named text.txt";
    std::filesystem::copy_file(dir_ / "text.txt", hidden / name);
    chmod((hidden / name).c_str(), 0644);
    const std::filesystem::path out = dir_ / "out";
    std::filesystem::create_directory(out);
    chmod(out.c_str(), 0777);
    struct Case {
        std::string from, typed;
    } cases[] = {{hidden.string(), name}, {dir_.string(), "hidden/" + name}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto print = [&](const std::string &prn) {
            int status = -1;
            const std::string err =
                ShellOutput("cd '" + c.from + "' && " + ProgramBoundByModes() +
                                "--print=all --printer=" + (out / prn).string() + " '" + c.typed +
                                "' 2>&1 </dev/null",
                            &status);
            EXPECT_EQ(status, 0) << err;
        };
        chmod(hidden.c_str(), 0755);
        print("listed.prn");
        chmod(hidden.c_str(), 0311);
        int listed = -1;
        ShellOutput(AsUserBoundByModes() + "ls '" + hidden.string() + "' >/dev/null 2>&1", &listed);
        ASSERT_NE(listed, 0) << "the run's user may list the directory";
        print("unlisted.prn");
        chmod(hidden.c_str(), 0755);
        ASSERT_FALSE(Slurp(out / "listed.prn").empty());
        EXPECT_TRUE(Slurp(out / "unlisted.prn") == Slurp(out / "listed.prn"));
        EXPECT_FALSE(std::filesystem::exists(hidden / PageStoreFileName));
        EXPECT_TRUE(NothingLeftInTmp());
    }
}

// Two runs at once in one directory: the second finds the first's store in
// use, leaves it alone and makes its own elsewhere.
TEST_F(OneOffRuns, TwoRunsAtOnceInOneDirectoryBothPrint) {
    ShellOutput("cd '" + dir_.string() + "' && " + Program() +
                "--print=all --printer=ref.prn text.txt 2>/dev/null </dev/null");
    const std::string reference = Slurp(dir_ / "ref.prn");
    ASSERT_FALSE(reference.empty());
    // Each run holds its store until its command has ended: the first one's
    // waits at a pipe until the second run is over.
    const std::string go = (dir_ / "go").string();
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    auto run = [&](const char *k, const char *before) {
        return "cd '" + dir_.string() + "' && " + Program() + "--print=all --printer='|" + before +
               "cat >out" + k + ".prn' text.txt 2>err" + k + ".txt </dev/null; echo $? >status" + k;
    };
    const pid_t first = StartShell(run("1", ": <go; "));
    ASSERT_GT(first, 0);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir_ / PageStoreFileName); }));
    ShellOutput(run("2", ""));
    // The pipe opens for writing once the first command waits at it.
    int gate = -1;
    ASSERT_TRUE(WaitUntil([&] { return (gate = open(go.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    close(gate);
    ASSERT_EQ(waitpid(first, nullptr, 0), first);
    EXPECT_EQ(Slurp(dir_ / "status1") + Slurp(dir_ / "status2"), "0\n0\n")
        << Slurp(dir_ / "err1.txt") << Slurp(dir_ / "err2.txt");
    EXPECT_TRUE(Slurp(dir_ / "out1.prn") == reference);
    EXPECT_TRUE(Slurp(dir_ / "out2.prn") == reference);
    EXPECT_FALSE(std::filesystem::exists(dir_ / PageStoreFileName));
    EXPECT_TRUE(NothingLeftInTmp());
}

} // namespace
