#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/process_gone.h"

// A process that is running, one that died but was never reaped (what a
// killed program's renderer stays where nobody reaps orphans), and one whose
// number is free.
TEST(ProcessIsGone, TellsTheLivingFromTheDeadAndTheUnreaped) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_FALSE(ProcessIsGone(child));
    EXPECT_FALSE(ProcessIsGone(getpid()));
    kill(child, SIGKILL);
    // Dead, not yet collected: waitid with WNOWAIT leaves it a zombie.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ProcessIsGone(child));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(ProcessIsGone(child));
    EXPECT_FALSE(ProcessIsGone(0));
}
