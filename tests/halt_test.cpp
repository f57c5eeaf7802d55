#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/halt.h"

namespace {

ExitProcType before = nullptr;
void AskedToEndWhileEnding() {
    ExitProc = before;
    SignalTerminate(128 + 15);
}

// The exit code of a process that ends through Halt: a request to end that
// no look for one took any more (it came while the run was ending for
// another reason, or during the exit procedures) ends it as that request.
TEST(Halt, ALateRequestToEndGivesItsExitCode) {
    const struct {
        const char *what;
        int asked, code, expected;
        bool duringExitProcedures;
    } cases[] = {
        {"no request", 0, 3, 3, false},
        {"asked before the end", 128 + 15, 3, 143, false},
        {"asked during the exit procedures", 0, 0, 143, true},
        {"a hang-up before a normal end", 128 + 1, 0, 129, false},
    };
    for (const auto &c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetHaltHook(nullptr); // the tests' hook throws; this child is to end
            if (c.asked != 0) SignalTerminate(c.asked);
            if (c.duringExitProcedures) {
                before = ExitProc;
                ExitProc = AskedToEndWhileEnding;
            }
            Halt(c.code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), c.expected) << c.what;
    }
}

} // namespace
