/*
 * Tests the loop that writes a whole buffer through a function that may take only part of it. A
 * scripted `put` stands in for the system call: it plays one `Step` per call and collects the
 * bytes it took. The tests then compare the result, the count in `done`, the collected bytes and
 * errno.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "base/write_all.h"

namespace {

// What one write does: takes up to `take` bytes, or fails with `error`.
struct Step {
    // Negative means failure; only then is `error` put into errno.
    long take;
    int error;
};

} // namespace

TEST(WriteAll, GoesOnAfterShortWritesAndSignals) {
    struct Case {
        const char *name;
        std::vector<Step> steps;
        bool ok;
        std::size_t done;
        int error;
    };
    const std::vector<Case> cases = {
        {"one write", {{10, 0}}, true, 10, 0},
        {"short writes", {{3, 0}, {1, 0}, {6, 0}}, true, 10, 0},
        {"a signal first", {{-1, EINTR}, {-1, EINTR}, {10, 0}}, true, 10, 0},
        {"a failure keeps the count", {{4, 0}, {-1, EIO}}, false, 4, EIO},
        {"nothing taken is a full disk", {{2, 0}, {0, 0}}, false, 2, ENOSPC},
        {"no room on a non-blocking fd", {{-1, EAGAIN}}, false, 0, EAGAIN},
    };
    const std::string bytes = "0123456789";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        std::size_t next = 0;
        const auto put = [&](const void *p, std::size_t n) -> long {
            // `at` throws if there are more calls than steps, and the check of `next` at the end
            // catches too few.
            const Step s = c.steps.at(next++);
            if (s.take < 0) {
                errno = s.error;
                return -1;
            }
            const std::size_t took = std::min(n, static_cast<std::size_t>(s.take));
            got.append(static_cast<const char *>(p), took);
            return static_cast<long>(took);
        };
        std::size_t done = 0;
        // Cleared because a step that takes 0 bytes leaves errno alone, so the ENOSPC expected
        // there must come from `WriteAllThrough`.
        errno = 0;
        EXPECT_EQ(WriteAllThrough(put, bytes.data(), bytes.size(), done), c.ok);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(got, bytes.substr(0, c.done));
        if (!c.ok) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(next, c.steps.size());
    }
}

TEST(WriteAll, ResumesWhereAnEarlierCallStopped) {
    std::string got;
    const auto put = [&](const void *p, std::size_t n) -> long {
        got.append(static_cast<const char *>(p), n);
        return static_cast<long>(n);
    };
    // `done` is input as well as output: the length stays that of the whole buffer, and writing
    // starts at byte 4, so 6 bytes go out.
    std::size_t done = 4;
    EXPECT_TRUE(WriteAllThrough(put, "0123456789", 10, done));
    EXPECT_EQ(got, "456789");
    EXPECT_EQ(done, 10u);
}
