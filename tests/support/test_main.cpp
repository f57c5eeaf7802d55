#include <gtest/gtest.h>

#include "base/halt.h"
#include "tests/support/halt_catch.h"
#include "tests/support/temp_tree.h"
#include "ui/headless.h"
#include "ui/screen.h"

namespace {
[[noreturn]] void ThrowHalt(int code) {
    throw HaltCalled(code);
}

// Every test starts from the screen the program finds at start-up, with the
// headless back-end and no keys waiting.
class FreshScreen : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        UseHeadlessBackend();
        HeadlessClearKeys();
        ResetVideo();
    }
};
} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // What the program's screen keeps of standard error goes to a folder of
    // the run's own, not into the user's.
    TempTree state{"pfbk-state"};
    setenv("XDG_STATE_HOME", state.root.c_str(), 1);
    SetHaltHook(ThrowHalt);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshScreen);
    return RUN_ALL_TESTS();
}
