/*
 * Tests an array of fixed-size elements that lives in a file, with a memory cache bounded by a
 * byte budget. The fixture works in a temporary directory and puts wrappers around the array's
 * reads and writes, which count calls in the global `F` and fail on demand. A test creates the
 * array, arms a fault if it needs one, then puts and gets elements and asks `VArrayError` for the
 * outcome. That call also clears the error, so an outcome can be asked for only once.
 */
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include "document/varray.h"
#include "document_test_support.h"

namespace {

// 65536 is no multiple of this, so elements laid end to end straddle blocks of that size: eleven
// take 64735 bytes and the twelfth crosses the boundary.
constexpr std::uint32_t Elem = 5885;

// Each byte depends on seed and position, modulo 256, so another row's data or a shifted read
// shows up. Seeds that are equal modulo 256 would give the same bytes; 5 and 1000 (232) are not.
std::vector<std::uint8_t> Pattern(std::uint32_t seed) {
    std::vector<std::uint8_t> v(Elem);
    for (std::uint32_t i = 0; i < Elem; ++i)
        v[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    return v;
}

// Fault injection: the n-th read or write (counted from 1) fails, or every
// write from then on is short, as on a disk that fills up.
struct Faults {
    int reads = 0, writes = 0;
    // Zero arms nothing.
    int failReadAt = 0, failWriteAt = 0;
    bool shortWrites = false;
} F;

ssize_t FaultyPread(int fd, void *b, size_t n, off_t o) {
    // Equality makes the fault strike once, and the next read goes through; failing writes, by
    // contrast, go on failing.
    if (++F.reads == F.failReadAt) {
        errno = EIO;
        return -1;
    }
    return ::pread(fd, b, n, o);
}
ssize_t FaultyPwrite(int fd, const void *b, size_t n, off_t o) {
    ++F.writes;
    if (F.failWriteAt && F.writes >= F.failWriteAt) {
        // A disk that fills up takes part of the first write, then nothing.
        if (F.shortWrites && F.writes == F.failWriteAt) return ::pwrite(fd, b, n / 2, o);
        errno = ENOSPC;
        return -1;
    }
    return ::pwrite(fd, b, n, o);
}
int FailOpen(const char *, int, mode_t) {
    errno = EACCES;
    return -1;
}

class VArrayTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        F = Faults{};
        ops_ = VArrayRealFileOps();
        ops_.pread = FaultyPread;
        ops_.pwrite = FaultyPwrite;
        // The array code keeps using `ops_` through this pointer: a test can still change a member
        // afterwards, as one does with `open`. TearDown therefore has to take the pointer back
        // before the fixture is destroyed.
        VArraySetFileOps(&ops_);
        VArrayError();
    }
    void TearDown() override {
        // The array goes first, while its file operations and the directory are still in place.
        VArrayDispose(a_, true);
        VArraySetFileOps(nullptr);
        VArrayError();
        InTempDir::TearDown();
    }
    void Create(std::uint32_t rows, std::uint32_t budget) {
        VArrayCreate(a_, rows, 1, Elem, "STORE.$$$", budget);
        ASSERT_EQ(VArrayError(), VArrayOk);
        ASSERT_NE(a_, nullptr);
    }
    VArrayFileOps ops_;
    VArray a_ = nullptr;
};

TEST_F(VArrayTest, ElementsReadBackAsWrittenAcrossTheCacheBound) {
    // Budgets of 0, 17655 and 588500 bytes give no slot, 3 slots and, capped by the row count, 40
    // instead of 100.
    for (std::uint32_t budget : {0u, 3 * Elem, 100 * Elem}) {
        SCOPED_TRACE(budget);
        Create(40, budget);
        EXPECT_EQ(VArrayCacheSlots(a_), std::min(budget / Elem, 40u));
        for (std::uint32_t r = 0; r < 40; ++r)
            VArrayPut(a_, r, 0, Pattern(r).data());
        VArrayPut(a_, 5, 0, Pattern(1000).data()); // an overwrite of an evicted element
        ASSERT_EQ(VArrayError(), VArrayOk);
        std::vector<std::uint8_t> got(Elem);
        for (std::uint32_t r : {39u, 0u, 20u, 5u, 1u, 38u, 0u, 5u}) {
            VArrayGet(a_, r, 0, got.data());
            ASSERT_EQ(VArrayError(), VArrayOk);
            EXPECT_EQ(got, Pattern(r == 5 ? 1000 : r)) << "row " << r;
        }
        VArrayDispose(a_, true);
        EXPECT_FALSE(Exists("STORE.$$$"));
    }
}

// Written in a scattered order, across and astride the file's blocks (the
// first write into a block writes all of it): no element's bytes are lost
// to another's first write, and those never written still read as zeros.
TEST_F(VArrayTest, ElementsWrittenInAnyOrderKeepTheirNeighbours) {
    // 262144 / 5885 is 44, and 7 more make 51 rows, which reach into a fifth block.
    const std::uint32_t rows = 4 * 65536 / Elem + 7;
    Create(rows, 0);
    std::vector<std::uint32_t> order;
    // 7919 leaves 14 modulo 51, so the rows come as 0, 42, 33, 24, 15 and so on: the 17 multiples
    // of 3, each once. The two rows between neighbours stay unwritten.
    for (std::uint32_t r = 0; r < rows; r += 3)
        order.push_back((r * 7919u) % rows);
    for (std::uint32_t r : order)
        VArrayPut(a_, r, 0, Pattern(r).data());
    ASSERT_EQ(VArrayError(), VArrayOk);
    std::vector<std::uint8_t> got(Elem);
    for (std::uint32_t r = 0; r < rows; ++r) {
        VArrayGet(a_, r, 0, got.data());
        ASSERT_EQ(VArrayError(), VArrayOk);
        const bool written = std::find(order.begin(), order.end(), r) != order.end();
        EXPECT_EQ(got, written ? Pattern(r) : std::vector<std::uint8_t>(Elem, 0)) << "row " << r;
    }
}

TEST_F(VArrayTest, UnwrittenElementReadsAsZeros) {
    Create(10, 2 * Elem);
    // Filled with 0xAA so that the zeros must have come from the get.
    std::vector<std::uint8_t> got(Elem, 0xAA);
    VArrayGet(a_, 7, 0, got.data());
    EXPECT_EQ(VArrayError(), VArrayOk);
    EXPECT_EQ(got, std::vector<std::uint8_t>(Elem, 0));
}

TEST_F(VArrayTest, FileIsMadeNewPrivateAndNeverThroughALink) {
    Create(2, 0);
    struct stat st;
    ASSERT_EQ(stat("STORE.$$$", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    VArrayDispose(a_, false);
    EXPECT_TRUE(Exists("STORE.$$$")); // kept when not asked to delete
    unlink("STORE.$$$");

    WriteFile("victim", "keep me");
    ASSERT_EQ(symlink("victim", "STORE.$$$"), 0);
    VArrayCreate(a_, 2, 1, Elem, "STORE.$$$", 0);
    EXPECT_EQ(VArrayError(), VArrayCreateFailed);
    EXPECT_EQ(a_, nullptr);
    std::ifstream in("victim");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "keep me");
}

TEST_F(VArrayTest, CreateFailuresLeaveNoArrayAndNoFile) {
    ops_.open = FailOpen;
    VArrayCreate(a_, 2, 1, Elem, "STORE.$$$", 0);
    EXPECT_EQ(VArrayError(), VArrayCreateFailed);
    EXPECT_EQ(a_, nullptr);
    EXPECT_FALSE(Exists("STORE.$$$"));
    // `open` still fails here, so VArrayBadIndex instead of VArrayCreateFailed shows that the row
    // count of zero is what gets reported.
    VArrayCreate(a_, 0, 1, Elem, "STORE.$$$", 0);
    EXPECT_EQ(VArrayError(), VArrayBadIndex);
}

TEST_F(VArrayTest, FullDiskIsReportedByThePutAndTheElementIsNotGivenBack) {
    for (bool shortWrites : {false, true}) {
        SCOPED_TRACE(shortWrites);
        // The last round's fault must be off before the array is created and filled again.
        F = Faults{};
        Create(10, 4 * Elem);
        VArrayPut(a_, 0, 0, Pattern(0).data());
        VArrayPut(a_, 1, 0, Pattern(1).data());
        ASSERT_EQ(VArrayError(), VArrayOk);
        // Counted from the writes made so far, so the next one fails however many the first two
        // puts needed.
        F.failWriteAt = F.writes + 1;
        F.shortWrites = shortWrites;
        // The cache has room for this element, yet the put itself must report the failure, and the
        // get below must not serve a cached copy, old or new.
        VArrayPut(a_, 1, 0, Pattern(99).data());
        EXPECT_EQ(VArrayError(), VArrayWriteFailed);
        EXPECT_EQ(VArrayError(), VArrayOk) << "cleared by the call";
        std::vector<std::uint8_t> got(Elem);
        VArrayGet(a_, 1, 0, got.data());
        EXPECT_EQ(VArrayError(), VArrayReadFailed) << "half-written element must not read back";
        VArrayGet(a_, 0, 0, got.data());
        EXPECT_EQ(VArrayError(), VArrayOk);
        EXPECT_EQ(got, Pattern(0));
        VArrayDispose(a_, true);
    }
}

TEST_F(VArrayTest, ReadErrorIsReportedAndTheNextReadCanSucceed) {
    Create(10, 1 * Elem); // one slot: every other element comes from the file
    VArrayPut(a_, 0, 0, Pattern(0).data());
    VArrayPut(a_, 1, 0, Pattern(1).data());
    std::vector<std::uint8_t> got(Elem);
    F.failReadAt = F.reads + 1;
    VArrayGet(a_, 0, 0, got.data());
    EXPECT_EQ(VArrayError(), VArrayReadFailed);
    // The failed read must not leave the slot marked as holding row 0, or this get would hand out
    // whatever bytes are in it.
    VArrayGet(a_, 0, 0, got.data());
    EXPECT_EQ(VArrayError(), VArrayOk);
    EXPECT_EQ(got, Pattern(0));
}

TEST_F(VArrayTest, IndexOutOfRangeIsAnErrorNotACrash) {
    Create(3, 0);
    std::vector<std::uint8_t> buf(Elem);
    // With three rows and one column, this row and the column used below are each one past the
    // last.
    VArrayPut(a_, 3, 0, buf.data());
    EXPECT_EQ(VArrayError(), VArrayBadIndex);
    VArrayGet(a_, 0, 1, buf.data());
    EXPECT_EQ(VArrayError(), VArrayBadIndex);
    VArray none = nullptr;
    VArrayGet(none, 0, 0, buf.data());
    EXPECT_EQ(VArrayError(), VArrayBadIndex);
}

} // namespace
