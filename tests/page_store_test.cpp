/*
 * Exercises the life of the page store, the temporary file that holds a text's pages: how it is
 * created, written, read back and removed. A test lays out one side of the page buffer, hands it
 * to StorePage under a record number counted from 0, and gets it back with FetchPage under a page
 * number counted from 1. Around that, the tests prepare the working directory with left-overs or
 * locked files, or swap in failing file operations. The store, the page buffers, the settings and
 * the file operations are global, so a store has to be created before pages go in and disposed of
 * before the next one is made.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/varray.h"
#include "document_test_support.h"
#include "tests/support/halt_catch.h"

namespace {

// Gives a test a directory of its own and a spy in place of the error box, so that reported
// messages can be counted and read.
class PageStoreTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        PrepareShell();
        ErrorBoxSpy::Install();
    }
    void TearDown() override {
        ErrorBoxSpy::Remove();
        // The real file operations come back before the store is disposed of, so a test that
        // stopped early with failing ones still gets its file removed by working calls.
        VArraySetFileOps(nullptr);
        // Several tests dispose of the store themselves or never get one, hence the check.
        if (PageStoreCreated()) DisposePageStore();
        InTempDir::TearDown();
    }
    // Side 0 filled as the loader leaves it: line k in slot k.
    static void BuildPage(int lines, const std::string &tag) {
        // Clearing first keeps lines of an earlier, longer page out of the slots past the new
        // page's end.
        ClearPageBuffer(0);
        for (int k = 1; k <= lines; ++k)
            PageSlot(0, k).assign(tag + std::to_string(k));
    }
};

TEST_F(PageStoreTest, LeftOverFileOrLinkIsRemovedAndTheStoreMadeNew) {
    // The link case points here: opening the store through the link would overwrite this text,
    // which the end of the test checks.
    WriteFile("victim", "not ours");
    struct Case {
        const char *what;
        void (*make)();
    } cases[] = {
        {"read-only file",
         [] {
             WriteFile(PageStoreFileName, "old");
             chmod(PageStoreFileName, 0400);
         }},
        {"symbolic link", [] { ASSERT_EQ(symlink("victim", PageStoreFileName), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        CreatePageStore();
        ASSERT_TRUE(PageStoreCreated());
        struct stat st;
        // lstat looks at the name itself; stat would follow a surviving link and report the victim
        // as a regular file.
        ASSERT_EQ(lstat(PageStoreFileName, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The read-only left-over had mode 0400, so 0600 shows a new file and not the old one
        // reused.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        DisposePageStore();
        EXPECT_FALSE(PageStoreCreated());
        EXPECT_FALSE(Exists(PageStoreFileName));
    }
    std::ifstream in("victim");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not ours");
}

// Another running pfbk's store in the working directory is left alone: this
// run's goes to a private directory under $TMPDIR, which goes with it.
TEST_F(PageStoreTest, StoreHeldByAnotherRunIsLeftAloneAndOursMadeApart) {
    WriteFile(PageStoreFileName, "theirs");
    // A flock lock belongs to the open file description, so this separate open conflicts with the
    // store's own attempt even within one process, and the test can play the other run.
    const int theirs = open(PageStoreFileName, O_RDONLY);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(flock(theirs, LOCK_EX), 0);
    const std::string tmp = (dir_ / "tmp").string();
    std::filesystem::create_directory(tmp);
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the pointer from getenv may not outlive the unsetenv; afterwards xdg only
    // tells whether the variable was set.
    const std::string savedXdg = xdg ? xdg : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.c_str(), 1);

    CreatePageStore();
    ASSERT_TRUE(PageStoreCreated());
    const std::string path = PageStorePath();
    // rfind from position 0 matches at the very start or not at all, which makes this a prefix
    // test.
    EXPECT_EQ(path.rfind(tmp + "/pfbk-", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    BuildPage(3, "ours");
    ASSERT_TRUE(StorePage(0));
    ASSERT_TRUE(FetchPage(1, 0, true));
    EXPECT_EQ(SlotText(0, 3), "ours1");
    DisposePageStore();
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the private directory goes too";
    std::ifstream in(PageStoreFileName);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "theirs");

    // Once that run has ended, its store is a left-over like any other.
    close(theirs);
    CreatePageStore();
    EXPECT_EQ(std::filesystem::path(PageStorePath()).parent_path(), std::filesystem::path(dir_));
    DisposePageStore();
    unsetenv("TMPDIR");
    if (xdg) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
}

// Private directories left by runs that were killed go when the next run
// makes one there; a living run's, a store made a moment ago and what is
// not ours stay.
TEST_F(PageStoreTest, DeadRunsPrivateStoresGoWhenAnotherIsMadeBesideThem) {
    const std::filesystem::path tmp = dir_ / "tmp";
    // Makes a directory holding an unlocked store and returns the store's path, so that the caller
    // can lock it. An old one has its times set back 120 seconds.
    auto leftOver = [&](const char *name, bool old) {
        std::filesystem::create_directories(tmp / name);
        const std::string store = (tmp / name / PageStoreFileName).string();
        WriteFile(store, "pages");
        if (old) {
            const timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, store.c_str(), times, 0), 0);
        }
        return store;
    };
    leftOver("pfbk-dead01", true);
    // As old as the dead run's store, so the lock alone is what keeps it.
    const int living = open(leftOver("pfbk-alive1", true).c_str(), O_RDONLY);
    ASSERT_EQ(flock(living, LOCK_EX), 0);
    // Not locked, so its recent time is what keeps it.
    leftOver("pfbk-young1", false);
    // Old and unlocked, but without the pfbk- prefix, so its name is what keeps it.
    leftOver("other-dead1", true);
    // This run's store cannot be in the working directory: another holds it.
    WriteFile(PageStoreFileName, "theirs");
    const int theirs = open(PageStoreFileName, O_RDONLY);
    ASSERT_EQ(flock(theirs, LOCK_EX), 0);
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = xdg ? xdg : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.c_str(), 1);

    CreatePageStore();
    EXPECT_FALSE(std::filesystem::exists(tmp / "pfbk-dead01"));
    for (const char *kept : {"pfbk-alive1", "pfbk-young1", "other-dead1"})
        EXPECT_TRUE(std::filesystem::exists(tmp / kept / PageStoreFileName)) << kept;
    DisposePageStore();
    close(living);
    close(theirs);
    unsetenv("TMPDIR");
    if (xdg) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
}

// Fails as a full disk would, with errno set as the real open sets it.
int FailOpen(const char *, int, mode_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(PageStoreTest, StoreThatCannotBeMadeEndsTheProgramAtStartUp) {
    VArrayFileOps failing = VArrayRealFileOps();
    failing.open = FailOpen;
    struct Case {
        const char *what;
        bool leftOverDirectory; // a left-over that unlink cannot remove
    } cases[] = {{"left-over cannot be removed", true}, {"file cannot be created", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UseHeadlessBackend();
        if (c.leftOverDirectory) {
            std::filesystem::create_directory(PageStoreFileName);
            // With a file inside, the directory cannot be removed by a plain rmdir either.
            WriteFile(std::string(PageStoreFileName) + "/x", "");
        } else {
            VArraySetFileOps(&failing);
        }
        // The fatal message waits for a key, so one must be queued before the store is tried.
        HeadlessPushKey(Key::Enter);
        try {
            CreatePageStore();
            FAIL() << "CreatePageStore returned";
        } catch (const HaltCalled &h) {
            EXPECT_EQ(h.code, 1);
        }
        EXPECT_FALSE(PageStoreCreated());
        EXPECT_NE(HeadlessConsoleOutput().find(
                      "Не могу создать временный файл. Нажмите любую клавишу для выхода в DOS."_cp),
                  std::string::npos);
        VArraySetFileOps(nullptr);
        std::filesystem::remove_all(PageStoreFileName);
    }
}

TEST_F(PageStoreTest, PagesComeBackInSlotsThreeOnwardWithTheHeadInItsSlot) {
    CreatePageStore();
    BuildPage(53, "a");
    ASSERT_TRUE(StorePage(0));
    BuildPage(2, "b");
    // Record 6 is page 7; pages 2 to 6 are never written.
    ASSERT_TRUE(StorePage(6));
    // 47 + 6 + 47 makes a line of 100 columns with the number in the middle.
    std::string foot7 = std::string(47, ' ') + "Page 7" + std::string(47, ' ');

    ASSERT_TRUE(FetchPage(7, 1, true));
    EXPECT_EQ(SlotText(1, 1), "");
    EXPECT_EQ(SlotText(1, 2), "");
    EXPECT_EQ(SlotText(1, 3), "b1");
    EXPECT_EQ(SlotText(1, 4), "b2");
    for (int s = 5; s <= 56; ++s)
        EXPECT_EQ(SlotText(1, s), "") << s;
    EXPECT_EQ(SlotText(1, 57), foot7);

    // Changed after the page was stored: the head's place is decided at the fetch, while the 53
    // body lines still fill slots 3 to 55.
    Settings.HeadAtTop = 1;
    Settings.LinesPerPage = 20;
    ASSERT_TRUE(FetchPage(1, 0, true));
    EXPECT_EQ(SlotText(0, 1), std::string(47, ' ') + "Page 1" + std::string(47, ' '));
    EXPECT_EQ(SlotText(0, 3), "a1");
    EXPECT_EQ(SlotText(0, 55), "a53"); // the page keeps the lines it was cut with
    EXPECT_EQ(SlotText(0, 24), "a22"); // slot L + 4 is a body line here, no foot
    EXPECT_EQ(SlotText(1, 3), "b1") << "the other side is untouched";

    Settings.HeadAtTop = 0;
    Settings.NoNumberOnFirstPage = 1;
    ASSERT_TRUE(FetchPage(1, 0, true));
    // The head fetched into this slot a moment ago must be gone, not merely left unwritten.
    EXPECT_EQ(SlotText(0, 1), "");
    EXPECT_EQ(SlotText(0, 24), "a22");
    EXPECT_TRUE(ErrorBoxSpy::messages.empty());
}

TEST_F(PageStoreTest, PageZeroAndBelowIsABlankPageWithoutHead) {
    CreatePageStore();
    BuildPage(5, "x");
    ASSERT_TRUE(StorePage(0));
    for (std::int16_t page : {0, -3}) {
        // Filled with non-zero bytes, so anything the fetch fails to clear shows in the
        // comparison.
        std::memset(&PageBuffers[1], 0x41, sizeof(PageBuffer));
        LineCursor = 9;
        ASSERT_TRUE(FetchPage(page, 1, true));
        PageBuffer zero{};
        EXPECT_EQ(std::memcmp(&PageBuffers[1], &zero, sizeof zero), 0);
        EXPECT_EQ(LineCursor, 1);
    }
}

ssize_t FailWrite(int, const void *, size_t, off_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(PageStoreTest, WriteAndReadErrorsAreGivenBackAndReportedWhenAsked) {
    CreatePageStore();
    BuildPage(3, "ok");
    ASSERT_TRUE(StorePage(0));
    VArrayFileOps failing = VArrayRealFileOps();
    failing.pwrite = FailWrite;
    VArraySetFileOps(&failing);
    BuildPage(3, "lost");
    EXPECT_FALSE(StorePage(1));
    VArraySetFileOps(nullptr);

    // The real operations are back, so this failure comes from the record that was never written.
    EXPECT_FALSE(FetchPage(2, 0, false));
    EXPECT_TRUE(ErrorBoxSpy::messages.empty()) << "the caller reports it";
    // BuildPage had left "lost3" in this slot, so an empty one shows that the failed fetch cleared
    // the side.
    EXPECT_EQ(SlotText(0, 3), "") << "no part of a bad record is left";

    EXPECT_FALSE(FetchPage(2, 1, true));
    ASSERT_EQ(ErrorBoxSpy::messages.size(), 1u);
    EXPECT_EQ(ErrorBoxSpy::messages[0], "Ошибка чтения из временного файла");
    EXPECT_EQ(ShownWindowCount(), 0);

    ASSERT_TRUE(FetchPage(1, 0, true)) << "the store goes on working";
    EXPECT_EQ(SlotText(0, 3), "ok1");
}

TEST_F(PageStoreTest, CrashCleanupRemovesTheFile) {
    CreatePageStore();
    ASSERT_TRUE(Exists(PageStoreFileName));
    PageStoreCrashCleanup();
    EXPECT_FALSE(Exists(PageStoreFileName));
    // Disposal has to cope with a file that the crash cleanup has already removed.
    DisposePageStore();
    PageStoreCrashCleanup(); // nothing left to do, and no harm
}

} // namespace
