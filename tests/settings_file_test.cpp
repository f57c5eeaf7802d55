/*
 * Checks how the settings file is built, parsed, loaded and saved, on real files in a temporary
 * directory. The fixture points the global SettingsFileName there, and the tests work through the
 * global Settings record. Error boxes are caught by a key hook that stores their text in Messages
 * and presses Enter, so a test can compare both the record and what the user was told. Write and
 * close calls go through SettingsIo, which some tests replace to make them fail. Since these
 * globals outlive a test, the fixture sets them up before it and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "tests/support/work_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What every error box said, read from row 12 while it waited for its key.
std::vector<std::string> Messages;

// Installed with HeadlessOnEmpty, so it runs while a box waits for a key. It copies columns 20 to
// 60 of the row without the padding blanks, then pushes the Enter that lets the box finish.
void RecordMessage() {
    std::string row = ScreenRowUtf8(12, 20, 60);
    // A blank row leaves b at npos, and substr would throw on that, so such a row is recorded as
    // an empty string.
    std::size_t b = row.find_first_not_of(' '), e = row.find_last_not_of(' ');
    Messages.push_back(b == std::string::npos ? "" : row.substr(b, e - b + 1));
    HeadlessPushKey(Key::Enter);
}

class SettingsFile : public ::testing::Test {
  protected:
    TempTree tree{"pfbk-settings"};
    std::string dir;
    std::string path;

    void SetUp() override {
        EnsureWindowSet();
        dir = tree.root;
        path = dir + "/PFBK.SET";
        // From here on LoadSettings and SaveSettings work on the file in the temporary tree and
        // not on a PFBK.SET in the current directory.
        SettingsFileName = path;
        UseDefaultSettingsIo();
        Messages.clear();
        HeadlessOnEmpty(RecordMessage);
        std::memset(&Settings, 0xEE, sizeof Settings); // nothing may survive from here
    }
    void TearDown() override {
        HeadlessOnEmpty(nullptr);
        UseDefaultSettingsIo();
        SettingsFileName = "PFBK.SET";
    }

    // Opening truncates, so the file holds exactly b afterwards. The destructor of the stream
    // flushes it before a test goes on to load.
    void Write(const Bytes &b) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // A missing file reads as no bytes at all, so comparing the result with a full image also
    // fails when the file is gone.
    Bytes Read() const {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    // Names come in whatever order readdir gives them, so the tests compare the list only where
    // one name is expected, and otherwise just its size.
    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        DIR *d = opendir(dir.c_str());
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }
};

SettingsRecord Defaults() {
    SettingsRecord r;
    SetDefaultSettings(r);
    return r;
}

// A record unlike the defaults in every field the dialog sets.
SettingsRecord Custom() {
    SettingsRecord r = Defaults();
    // 254 is the largest offset that loads: numbering then starts at 255, and LoadCases shows 255
    // in this byte being refused.
    r.NumberOffset = 254;
    r.NumberPages = 0;
    r.LeftMargin = 10;
    // In CP866 each letter is one byte, so the text is 6 + 1 + 5 = 12 bytes long with the
    // placeholder at index 6. SignatureAndLayout relies on these numbers.
    r.HeadText.assign("Глава "_cp + NumberPlaceholder + " из 9"_cp);
    r.HeadAlign = 1;
    r.HeadAtTop = 1;
    r.LineWidth = 110;
    r.LinesPerPage = 1;
    // The two reserved bytes get different values, so that a build which dropped or swapped them
    // would show up in the layout test.
    r.Reserved1 = 7;
    r.NoNumberOnFirstPage = 1;
    r.Reserved2 = 9;
    r.UnderlineHead = 1;
    return r;
}

// The whole file image for r, signature included, made in memory without touching the disk.
Bytes FileOf(const SettingsRecord &r) {
    Bytes b(SettingsFileSize);
    BuildSettingsFile(r, b.data());
    return b;
}

// A valid default file with one byte of the record changed. The offset counts from the start of
// the record: 124 is LinesPerPage, which is byte 58 + 124 = 182 of the file.
Bytes WithRecordByte(std::size_t offset, std::uint8_t value) {
    Bytes b = FileOf(Defaults());
    b[SettingsSignatureSize + offset] = value;
    return b;
}

} // namespace

// The modes a first run starts with, saved: tests/data/PFBK.SET, byte for
// byte (53 lines, no margin, numbering from 1, "Page " and the placeholder
// centred at the foot, not underlined, width 100), and read back as they were.
TEST_F(SettingsFile, DefaultsAreTheGoldenFile) {
    std::ifstream f(std::string(PFBK_SOURCE_DIR) + "/tests/data/PFBK.SET", std::ios::binary);
    const Bytes golden(std::istreambuf_iterator<char>(f), {});
    ASSERT_EQ(golden.size(), SettingsFileSize);
    SetDefaultSettings();
    SaveSettings();
    EXPECT_EQ(Read(), golden);
    // Wipes what SetDefaultSettings left, so the last comparison holds only if the load itself
    // filled the record.
    std::memset(&Settings, 0xEE, sizeof Settings);
    LoadSettings();
    EXPECT_EQ(Messages, std::vector<std::string>{});
    EXPECT_EQ(FileOf(Settings), golden);
}

// Pins the format to literal numbers instead of the program's constants, so a change of those
// constants cannot move a field unnoticed. The signature takes 58 bytes and the record 129,
// together 187.
TEST(SettingsFileBytes, SignatureAndLayout) {
    Bytes b = FileOf(Custom());
    ASSERT_EQ(b.size(), 187u);
    const std::string text = "Pamflex Printing settings file, version 1.1";
    EXPECT_EQ(std::string(b.begin(), b.begin() + 43), text);
    // After the 43 characters of text come 0D 0A 1A and twelve zeros: 43 + 15 = 58, where the
    // record begins.
    EXPECT_EQ((Bytes{b.begin() + 43, b.begin() + 58}),
              (Bytes{0x0D, 0x0A, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Fields at their file offsets (record offset + 58).
    EXPECT_EQ(b[58], 254);
    EXPECT_EQ(b[59], 0);
    EXPECT_EQ(b[60], 10);
    EXPECT_EQ(b[61], 12); // HeadText length
    EXPECT_EQ(b[62], static_cast<std::uint8_t>("Г"_cp[0]));
    // The placeholder: the text starts at byte 62 and six letters come before it. The twelve
    // characters end at byte 73, so 74 is the first unused one, and 178 is the last of the 117
    // bytes of room.
    EXPECT_EQ(b[68], 0x10);
    EXPECT_EQ(b[74], 0) << "the unused rest of HeadText is zero";
    EXPECT_EQ(b[178], 0);
    EXPECT_EQ(b[179], 1);   // HeadAlign
    EXPECT_EQ(b[180], 1);   // HeadAtTop
    EXPECT_EQ(b[181], 110); // LineWidth
    EXPECT_EQ(b[182], 1);
    EXPECT_EQ(b[183], 7);
    EXPECT_EQ(b[184], 1);
    EXPECT_EQ(b[185], 9);
    EXPECT_EQ(b[186], 1);
}

TEST(SettingsFileBytes, ParseNeverReadsPastWhatItIsGiven) {
    SettingsRecord out;
    SettingsProblem p;
    EXPECT_FALSE(ParseSettingsFile(nullptr, 0, out, p));
    EXPECT_EQ(p, SettingsProblem::CannotRead);
    Bytes b = FileOf(Custom());
    // Tries every cut from 0 to 186 bytes. Each must be refused and still leave the complete
    // defaults in out, never a record filled halfway.
    for (std::size_t n = 0; n < b.size(); ++n) {
        EXPECT_FALSE(ParseSettingsFile(b.data(), n, out, p)) << n;
        EXPECT_TRUE(SameSettings(out, Defaults())) << n;
    }
    EXPECT_TRUE(ParseSettingsFile(b.data(), b.size(), out, p));
    EXPECT_TRUE(SameSettings(out, Custom()));
}

TEST_F(SettingsFile, LoadCases) {
    const std::string cannotRead = "Не могу прочесть файл";
    const std::string badData = "Неверный файл данных";
    Bytes good = FileOf(Custom());
    Bytes longer = good;
    // Bytes after the first 187 are ignored by a load, so this file must give the same record as
    // the one without them.
    longer.insert(longer.end(), {'x', 'y', 0x1A});
    Bytes oneByteOff = good;
    oneByteOff[57] = 1; // the last of the twelve zeros
    // 120 bytes is enough for a signature but not for a whole file. The expected message is the
    // one for bad data, so the signature has to be judged before the missing record is noticed.
    Bytes foreign(120, 'M');
    // Here the signature is right and the record stops after 42 bytes, which counts as a file that
    // cannot be read.
    Bytes shortRecord(good.begin(), good.begin() + 100);
    // Offset 3 is the length byte of HeadText, and 118 is one more than its 117 bytes of room.
    Bytes headTooLong = WithRecordByte(3, 118);

    struct Case {
        const char *name;
        Bytes file;
        std::string message; // empty: none
        bool loads;          // Custom() taken, else the defaults
    };
    // Files too short for the signature or the record give the reading error; a wrong signature or
    // a field out of range gives the data error. Most field cases sit one step outside the range:
    // 0 and 54 lines around 1 to 53, margin 11 after 10.
    const Case cases[] = {
        {"empty", {}, cannotRead, false},
        {"shorter than the signature", Bytes(good.begin(), good.begin() + 57), cannotRead, false},
        {"signature differs in one byte", oneByteOff, badData, false},
        {"another program's file", foreign, badData, false},
        {"record cut short", shortRecord, cannotRead, false},
        {"187 bytes", good, "", true},
        {"longer file", longer, "", true},
        {"0 lines per page", WithRecordByte(124, 0), badData, false},
        {"54 lines per page", WithRecordByte(124, 54), badData, false},
        {"margin 11", WithRecordByte(2, 11), badData, false},
        {"align 3", WithRecordByte(121, 3), badData, false},
        {"numbering start 256", WithRecordByte(0, 255), badData, false},
        {"NumberPages 2", WithRecordByte(1, 2), badData, false},
        {"HeadAtTop 2", WithRecordByte(122, 2), badData, false},
        {"NoNumberOnFirstPage 2", WithRecordByte(126, 2), badData, false},
        {"UnderlineHead 255", WithRecordByte(128, 255), badData, false},
        {"HeadText of 118", headTooLong, badData, false},
        {"line width 0", WithRecordByte(123, 0), badData, false},
        {"line width 99", WithRecordByte(123, 99), badData, false},
        {"line width 128", WithRecordByte(123, 128), badData, false},
        {"line width 200", WithRecordByte(123, 200), badData, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        Messages.clear();
        // Without this a case could pass on values left by the case before it.
        std::memset(&Settings, 0xEE, sizeof Settings);
        LoadSettings();
        if (c.message.empty())
            EXPECT_TRUE(Messages.empty());
        else
            EXPECT_EQ(Messages, std::vector<std::string>{c.message});
        // A refused file must leave the defaults as a whole, even if only one of its fields was
        // bad.
        EXPECT_TRUE(SameSettings(Settings, c.loads ? Custom() : Defaults()));
    }
}

// The counterpart of the refusals in LoadCases: 53 lines, a text of 117 bytes and width 127 are
// the last values accepted. Custom() already covers the other end of several ranges, such as 1
// line and margin 10.
TEST_F(SettingsFile, FieldsAtTheEdgesOfTheirRangesLoad) {
    SettingsRecord r = Custom();
    r.LinesPerPage = 53;
    r.LeftMargin = 0;
    r.NumberOffset = 0;
    r.HeadAlign = 0;
    r.HeadText.assign(std::string(117, 'h'));
    r.LineWidth = 127;
    Write(FileOf(r));
    LoadSettings();
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(SameSettings(Settings, r));
}

TEST_F(SettingsFile, NoFileOrADirectoryCannotBeOpened) {
    LoadSettings();
    EXPECT_EQ(Messages, std::vector<std::string>{"Не могу открыть файл"});
    EXPECT_TRUE(SameSettings(Settings, Defaults()));

    // A directory now stands under the file's name. Load and save must each report it once, and
    // the save must neither replace it nor leave a temporary file beside it.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    Messages.clear();
    LoadSettings();
    SaveSettings();
    EXPECT_EQ(Messages, (std::vector<std::string>{"Не могу открыть файл", "Не могу открыть файл"}));
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"PFBK.SET"});

    // A pipe of that name would block a read for ever.
    ASSERT_EQ(rmdir(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    Messages.clear();
    LoadSettings();
    EXPECT_EQ(Messages, std::vector<std::string>{"Не могу открыть файл"});
    EXPECT_TRUE(SameSettings(Settings, Defaults()));
}

// A file that can be read but not written is treated as one that cannot be opened, so even the
// load reports an error and falls back to the defaults.
TEST_F(SettingsFile, ReadOnlyFileIsNeitherLoadedNorOverwritten) {
    Bytes old = FileOf(Custom());
    Write(old);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    LoadSettings();
    EXPECT_TRUE(SameSettings(Settings, Defaults()));
    Settings.LinesPerPage = 20;
    SaveSettings();
    EXPECT_EQ(Messages, (std::vector<std::string>{"Не могу открыть файл", "Не могу открыть файл"}));
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"PFBK.SET"});
}

TEST_F(SettingsFile, SaveWritesWhatLoadGivesBack) {
    Settings = Custom();
    // The text is only 12 bytes long, so index 100 lies in the unused part of the field.
    Settings.HeadText.text[100] = 'z'; // stale bytes past the text are not written
    SaveSettings();
    EXPECT_TRUE(Messages.empty());
    Bytes b = Read();
    ASSERT_EQ(b.size(), 187u);
    EXPECT_EQ(0, std::memcmp(b.data(), SettingsSignature, 58));
    // The characters start at record offset 4, after the length byte, so text[100] would land in
    // byte 162 of the file.
    EXPECT_EQ(b[58 + 4 + 100], 0);

    std::memset(&Settings, 0xEE, sizeof Settings);
    LoadSettings();
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(SameSettings(Settings, Custom()));

    // Saving again replaces the file whole; the directory holds nothing else.
    Settings.LinesPerPage = 40;
    SaveSettings();
    EXPECT_EQ(Read()[58 + 124], 40);
    EXPECT_EQ(Read().size(), 187u);
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"PFBK.SET"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The new file must stay writable by its owner, because a load refuses a read-only one.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

// The path becomes a link to a valid settings file of the same user. The save has to change the
// file behind it: lstat looks at the link itself, while Read() follows it.
TEST_F(SettingsFile, SaveThroughALinkKeepsTheLink) {
    std::string real = dir + "/real.set";
    Write(FileOf(Defaults()));
    ASSERT_EQ(rename(path.c_str(), real.c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
    Settings = Custom();
    SaveSettings();
    EXPECT_TRUE(Messages.empty());
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(), FileOf(Custom()));
    unlink(real.c_str());
}

// A link planted in a shared directory must not let a save replace what it
// points at: only a settings file of the user's own is followed.
TEST_F(SettingsFile, SaveLeavesAnyOtherLinkTargetAlone) {
    const std::string target = dir + "/target";
    Bytes settingsOfAnother = FileOf(Defaults());
    Bytes longer = settingsOfAnother;
    // At 188 bytes this file would still pass a plain load, but a save through a link must not
    // take it for a settings file.
    longer.push_back('x');
    struct Case {
        const char *name;
        Bytes contents;
        bool exists;
        uid_t owner; // 0: the user who runs the tests
    };
    const uid_t me = getuid();
    // Any user id but the current one: 65534 when the tests run as root, root otherwise.
    const uid_t other = me == 0 ? 65534 : 0;
    const Case cases[] = {
        {"a system file", Bytes(2000, 'r'), true, me},
        {"an empty file", {}, true, me},
        {"a settings file and more", longer, true, me},
        {"a settings file of another user", settingsOfAnother, true, other},
        {"nothing yet", {}, false, me},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both names go first, so each case starts from an empty directory and the count of
        // entries at its end is exact.
        unlink(target.c_str());
        unlink(path.c_str());
        if (c.exists) {
            std::ofstream f(target, std::ios::binary);
            f.write(reinterpret_cast<const char *>(c.contents.data()),
                    static_cast<std::streamsize>(c.contents.size()));
        }
        // Giving a file to another user takes root, so for anyone else this case is skipped.
        if (c.owner != me && (me != 0 || chown(target.c_str(), c.owner, c.owner) != 0)) continue;
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        Messages.clear();
        Settings = Custom();
        SaveSettings();
        EXPECT_EQ(Messages, std::vector<std::string>{"Ошибка записи на диск"});
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        if (c.exists) {
            std::ifstream f(target, std::ios::binary);
            EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(f), {}), c.contents);
        } else {
            EXPECT_NE(access(target.c_str(), F_OK), 0);
        }
        // The target and the link, or the link alone if there was no target; a leftover temporary
        // file would make it one more.
        EXPECT_EQ(DirEntries().size(), c.exists ? 2u : 1u);
    }
    unlink(target.c_str());
}

namespace {
// How many calls the replaced write functions still let through; each case sets it before it
// saves.
int WritesLeft;
long FailingWrite(int fd, const void *buf, std::size_t n) {
    if (WritesLeft-- > 0) return ::write(fd, buf, n);
    errno = ENOSPC;
    return -1;
}
// With WritesLeft at 1 the first call writes everything. The second takes the counter to -1 and
// writes at most 10 bytes, and a third, trying to write the rest, finds the disk full.
long ShortWrite(int fd, const void *buf, std::size_t n) {
    if (WritesLeft-- > 0) return ::write(fd, buf, n);
    if (WritesLeft == -1) return ::write(fd, buf, n > 10 ? 10 : n);
    errno = ENOSPC;
    return -1;
}
// Really closes the descriptor, so none leaks, and then reports failure all the same.
int FailingClose(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}
} // namespace

TEST_F(SettingsFile, FailedSaveKeepsTheOldFileAndTheRecord) {
    Bytes old = FileOf(Defaults());
    struct Case {
        const char *name;
        SettingsFileOps io;
        int goodWrites;
        std::string message;
    };
    // The number is how many writes succeed before the failure. In the last case the plain ::write
    // is used and the counter plays no part.
    const Case cases[] = {
        {"disk full at the signature", {FailingWrite, ::close}, 0, "Ошибка записи на диск"},
        {"disk full at the record", {FailingWrite, ::close}, 1, "Ошибка записи на диск"},
        {"record written short", {ShortWrite, ::close}, 1, "Ошибка записи на диск"},
        {"close fails", {::write, FailingClose}, 99, "Не могу закрыть файл"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(old);
        Settings = Custom();
        SettingsIo = c.io;
        WritesLeft = c.goodWrites;
        Messages.clear();
        SaveSettings();
        // The real functions come back before the checks, and so before the next case.
        UseDefaultSettingsIo();
        EXPECT_EQ(Messages, std::vector<std::string>{c.message});
        EXPECT_EQ(Read(), old);
        EXPECT_EQ(DirEntries(), std::vector<std::string>{"PFBK.SET"}) << "no temporary file left";
        EXPECT_TRUE(SameSettings(Settings, Custom()));
    }
}

// The data was already read and valid when the close failed, so the user sees the message but the
// loaded values stay, unlike after a failed read.
TEST_F(SettingsFile, CloseFailureAfterAGoodReadKeepsTheValues) {
    Write(FileOf(Custom()));
    SettingsIo.close = FailingClose;
    LoadSettings();
    EXPECT_EQ(Messages, std::vector<std::string>{"Не могу закрыть файл"});
    EXPECT_TRUE(SameSettings(Settings, Custom()));
}

TEST_F(SettingsFile, FileInADirectoryTheUserMayNotWriteIsRewrittenInPlace) {
    Write(FileOf(Defaults()));
    Settings = Custom();
    // Others may enter the directory but not write in it, so the unprivileged child can reach the
    // file while being unable to create another beside it.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // The save runs as a user who may write the file but not its directory.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root is not held back by permission bits, so the child gives the file to user 65534 and
        // becomes that user. The group is changed first, since after setuid it no longer has the
        // right to. Any other user just takes away the write permission on the directory.
        if (geteuid() == 0) {
            if (chown(path.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(90);
        } else if (chmod(dir.c_str(), 0555) != 0) {
            _exit(91);
        }
        SaveSettings();
        // Messages filled in the child are not visible to the parent, so their number travels as
        // the exit status; 90 and 91 mean the preparation failed. _exit leaves without running the
        // clean-up meant for the parent.
        _exit(static_cast<int>(Messages.size()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Done before the assertions, which may leave the test early, so that the directory can be
    // emptied again.
    chmod(dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no message";
    EXPECT_EQ(Read(), FileOf(Custom()));
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"PFBK.SET"});
}
