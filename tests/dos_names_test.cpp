#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/cp866.h"
#include "base/strings.h"
#include "tests/support/temp_tree.h"
#include "ui/dos/dos_directory.h"
#include "ui/dos/dos_names.h"
#include "ui/dos/drives.h"
#include "ui/dos/short_names.h"

namespace {

// A name without a backslash comes back whole: rfind gives npos, and adding 1 wraps it round to 0.
std::string LastPart(const std::string &dos) {
    return dos.substr(dos.rfind('\\') + 1);
}

// --- Pure rules ------------------------------------------------------------

TEST(ShortNames, ValidityOfDosNames) {
    // The rows fix the limits: one to eight characters, then at most one dot, which must be
    // followed by one to three more. Lower case passes, so validity does not mean the name is
    // already in its DOS form. Spaces, plus signs, control bytes and 0xFF fail, while Cyrillic
    // letters in CP866 pass.
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"README.TXT", true},
        {"readme.txt", true},
        {"A", true},
        {"ABCDEFGH.IJK", true},
        {"PAMFLEXP.$@$", true},
        {"ABCDEFGHI", false},
        {"A.ABCD", false},
        {"A.", false},
        {".A", false},
        {"A.B.C", false},
        {"MY FILE", false},
        {"A+B", false},
        {"", false},
        {"ОТЧЁТ.ТХТ"_cp, true},
        {"A\x07", false},
        {"A\xFF", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidShortName(c.name), c.valid) << c.name;
}

TEST(ShortNames, AssignmentFollowsVfatRules) {
    // Given in byte order, as a directory listing is.
    const std::vector<std::string> names = {
        "Mixed.Txt",         "README.TXT",
        "archive.tar.gz",    "longname_alpha.txt",
        "longname_beta.txt", "longname_beta.doc",
        "my file.txt",       "noext",
        "readme.txt",        "x+y=z",
        "\xff\xfe.txt",      "длинное имя.txt",
        "отчёт.txt",         ".profile",
    };
    // Each entry answers the name at the same index above. A name that only needs upper case gets
    // no number, but any other change brings one: x+y=z has its signs replaced, and X_Y_Z~1 is
    // numbered though it would have fitted. In archive.tar.gz the last dot starts the extension
    // and the stem is cut to six characters, giving ARCHIV~1.GZ. Numbers are counted for stem and
    // extension together, so longname_beta.doc starts again at ~1. README.TXT is taken by its
    // exact owner, which leaves README~1.TXT to readme.txt.
    const std::vector<std::string> expected = {
        "MIXED.TXT",    "README.TXT",      "ARCHIV~1.GZ",  "LONGNA~1.TXT", "LONGNA~2.TXT",
        "LONGNA~1.DOC", "MYFILE~1.TXT",    "NOEXT",        "README~1.TXT", "X_Y_Z~1",
        "__~1.TXT",     "ДЛИННО~1.TXT"_cp, "ОТЧЁТ.TXT"_cp, "PROFIL~1",
    };
    const std::vector<std::string> got = AssignShortNames(names, {});
    // Has to stop the test: with a longer result the loop would read past the end of expected and
    // names.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "for " << names[i];
}

TEST(ShortNames, AliasesStayAndNumbersWiden) {
    // A name given an alias before keeps it when a new name sorts before it.
    const auto first = AssignShortNames({"longname_b.txt"}, {});
    ASSERT_EQ(first[0], "LONGNA~1.TXT");
    const auto second =
        AssignShortNames({"longname_a.txt", "longname_b.txt"}, {{"longname_b.txt", first[0]}});
    // Results stand in the order of the input, so index 1 is longname_b.txt. Without the alias
    // passed in the second argument, longname_a.txt would come first and take ~1.
    EXPECT_EQ(second[1], "LONGNA~1.TXT");
    EXPECT_EQ(second[0], "LONGNA~2.TXT");

    // An existing file already named like an alias keeps its name.
    const auto taken = AssignShortNames({"LONGNA~1.TXT", "longname_a.txt"}, {});
    EXPECT_EQ(taken[0], "LONGNA~1.TXT");
    EXPECT_EQ(taken[1], "LONGNA~2.TXT");

    // Past ~9 the stem gives up a character for the number.
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i)
        many.push_back("longname_" + std::to_string(100 + i) + ".txt");
    // The names run from longname_100 to longname_111. The tenth would be LONGNA~10, nine
    // characters long, so its stem shrinks to LONGN and the whole stays within eight.
    const auto got = AssignShortNames(many, {});
    EXPECT_EQ(got[8], "LONGNA~9.TXT");
    EXPECT_EQ(got[9], "LONGN~10.TXT");
    // A set drops duplicates, so equal sizes mean that no two of the twelve names share an alias.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size());
}

TEST(ShortNames, PatternMatching) {
    // As in DOS, *.* also takes names without an extension, whereas A?C has no extension part and
    // so refuses ABC.X. Case does not count, and text after a star still has to match, as ~1 does
    // in L*~1.T*.
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"README.TXT", "*.*", true}, {"NOEXT", "*.*", true},
        {"NOEXT", "*", true},        {"A.TXT", "*.txt", true},
        {"A.TXT", "*.DOC", false},   {"ABC", "A?C", true},
        {"ABC.X", "A?C", false},     {"LONGNA~1.TXT", "L*~1.T*", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// --- On a real tree --------------------------------------------------------

struct NameCase {
    const char *host;     // relative to the tree's root
    std::string expected; // the last part of its DOS name
};

// Builds the same small tree anew for each test. README.TXT and readme.txt must be two files, so
// the temporary directory has to be on a file system that tells case apart. The expected numbers
// hold for this set of names: another file starting with "longna" or "readme" can shift them.
class DosNamesOnDisk : public ::testing::Test {
  protected:
    TempTree tree;
    std::vector<NameCase> cases;

    void SetUp() override {
        tree.Dir("Sub Dir");
        cases = {
            {"README.TXT", "README.TXT"},
            {"readme.txt", "README~1.TXT"},
            {"Mixed.Txt", "MIXED.TXT"},
            {"longname_alpha.txt", "LONGNA~1.TXT"},
            {"longname_beta.txt", "LONGNA~2.TXT"},
            {"my file.txt", "MYFILE~1.TXT"},
            {"noext", "NOEXT"},
            {"\xff\xfe.txt", "__~1.TXT"},
            {"отчёт.txt", "ОТЧЁТ.TXT"_cp},
            {"длинное имя.txt", "ДЛИННО~1.TXT"_cp},
            {"Sub Dir/inner file.txt", "INNERF~1.TXT"},
        };
        for (const NameCase &c : cases)
            tree.File(c.host);
    }
};

TEST_F(DosNamesOnDisk, EveryNameRoundTrips) {
    const std::string rootDos = ShortPathName(tree.root);
    // Host paths outside the extra drives lie on C:, so /tmp shows as C:\TMP. Just the first eight
    // characters are compared, up to the first letter of the tree's own directory.
    ASSERT_EQ(rootDos.substr(0, 8), "C:\\TMP\\P");
    for (const NameCase &c : cases) {
        const std::string host = tree.Path(c.host);
        const std::string dos = ShortPathName(host);
        EXPECT_EQ(LastPart(dos), c.expected) << c.host;
        // The directories above the file must get the same aliases here as they did when the root
        // was converted alone.
        EXPECT_EQ(dos.compare(0, rootDos.size(), rootDos), 0) << dos;
        EXPECT_EQ(HostPathOf(dos), host) << dos;
        // The file list hands back names without an extension with a dot.
        if (dos.find('.', dos.rfind('\\')) == std::string::npos) {
            // Among the cases only noext gets here: NOEXT. with its bare dot must still lead to
            // noext.
            EXPECT_EQ(HostPathOf(dos + "."), host);
        }
        // Any case of the DOS name opens the same file.
        std::string lower = dos;
        for (char &ch : lower)
            ch = LowerCaseChar(ch);
        // The hard case is README.TXT: its lowered DOS name ends in readme.txt, which is also the
        // host name of another file in the tree. The DOS reading must win, since that other file
        // is README~1.TXT.
        EXPECT_EQ(HostPathOf(lower), host) << lower;
        // A DOS name given to ShortPathName comes back unchanged.
        EXPECT_EQ(ShortPathName(dos), dos);
    }
    EXPECT_EQ(LastPart(ShortPathName(tree.Path("Sub Dir"))), "SUBDIR~1");
}

TEST_F(DosNamesOnDisk, AliasesStableAndUniqueWithinDirectory) {
    // This lookup has to come before the newcomer is created: it is what makes LONGNA~2.TXT an
    // alias already seen.
    const std::string before = ShortPathName(tree.Path("longname_beta.txt"));
    // A newcomer that sorts first does not take the alias seen before.
    tree.File("longname_aaa.txt");
    EXPECT_EQ(ShortPathName(tree.Path("longname_beta.txt")), before);
    // Numbers 1 and 2 stay with alpha and beta, so the newcomer gets the next free one although it
    // sorts before both.
    EXPECT_EQ(LastPart(ShortPathName(tree.Path("longname_aaa.txt"))), "LONGNA~3.TXT");

    std::vector<DosDirEntry> entries;
    ASSERT_EQ(ListDosDirectory(tree.root, true, entries), DosError::None);
    std::set<std::string> seen;
    for (const DosDirEntry &e : entries) {
        EXPECT_TRUE(IsValidShortName(e.dosName)) << e.dosName;
        EXPECT_TRUE(seen.insert(e.dosName).second) << "duplicate " << e.dosName;
    }
    // Ten of the eleven cases lie in the root, the newcomer makes eleven files, and Sub Dir is the
    // twelfth entry. The inner file is not listed, nor are the . and .. entries.
    EXPECT_EQ(seen.size(), 12u); // eleven files and one directory
}

TEST_F(DosNamesOnDisk, RelativeNamesAreTakenFromTheWorkingDirectory) {
    // Must come before the relative lookups, which start from the directory the process is in.
    tree.Enter();
    const std::string rootDos = ShortPathName(tree.root);
    EXPECT_EQ(ShortPathName("longname_alpha.txt"), rootDos + "\\LONGNA~1.TXT");
    EXPECT_EQ(ShortPathName("./Sub Dir/../noext"), rootDos + "\\NOEXT");
    EXPECT_EQ(HostPathOf("LONGNA~2.TXT"), tree.Path("longname_beta.txt"));
    // A drive letter without a backslash means that drive's current directory, not its root.
    EXPECT_EQ(HostPathOf("c:longna~2.txt"), tree.Path("longname_beta.txt"));
    EXPECT_EQ(HostPathOf("SUBDIR~1\\INNERF~1.TXT"), tree.Path("Sub Dir/inner file.txt"));
    EXPECT_EQ(ShortPathName("SUBDIR~1\\INNERF~1.TXT"), rootDos + "\\SUBDIR~1\\INNERF~1.TXT");
    // A long name typed in a DOS path finds its file too.
    EXPECT_EQ(HostPathOf("Sub Dir\\INNER FILE.TXT"), tree.Path("Sub Dir/inner file.txt"));
}

// The shortcut a print without the screen takes: the path the way through
// the DOS name leads back to, for every existing host name; nothing for a
// DOS name or a missing file, which take that way.
TEST_F(DosNamesOnDisk, ExistingHostPathIsWhereTheDosNameLeads) {
    tree.Enter();
    tree.Dir("Sub Dir/deeper");
    // A ".." after a link leads where the system takes it: beside its target.
    ASSERT_EQ(symlink("Sub Dir/deeper", "link"), 0);
    std::vector<std::string> named = {"./Sub Dir/../noext", "Sub Dir/deeper/../inner file.txt",
                                      "link/../inner file.txt",
                                      tree.root + "//Sub Dir/./inner file.txt"};
    for (const NameCase &c : cases)
        named.push_back(c.host);
    for (const std::string &typed : named) {
        const std::string path = ExistingHostPath(typed);
        EXPECT_EQ(path, HostPathOf(ShortPathName(typed))) << typed;
        EXPECT_EQ(path[0], '/') << typed;
    }
    struct Case {
        const char *typed, *why;
    } none[] = {
        {"not there.txt", "missing"},
        {"nope/../noext", "a missing directory on the way"},
        {"C:NOEXT", "a drive letter"},
        {"c:\\noext", "a DOS path"},
        {"SUBDIR~1\\INNERF~1.TXT", "a relative DOS path"},
        {"", "nothing typed"},
    };
    for (const Case &c : none)
        EXPECT_EQ(ExistingHostPath(c.typed), "") << c.why;
}

TEST_F(DosNamesOnDisk, NamesOfNothingAndTheRoot) {
    EXPECT_EQ(HostPathOf(ShortPathName(tree.root) + "\\NOSUCH.TXT"), "");
    // NOEXT exists but is a file, so nothing can lie below it. The answer is the same empty string
    // as for a missing name.
    EXPECT_EQ(HostPathOf(ShortPathName(tree.root) + "\\NOEXT\\X"), "");
    EXPECT_EQ(HostPathOf(""), "");
    // A file that does not exist yet still gets a DOS form, cut to 8.3.
    EXPECT_EQ(LastPart(ShortPathName(tree.Path("not there yet.text"))), "NOTTHE~1.TEX");
    EXPECT_EQ(ShortPathName("/"), "C:\\");
    EXPECT_EQ(HostPathOf("C:\\"), "/");
    // Going up from the root stays at the root, as it does on the host.
    EXPECT_EQ(HostPathOf("C:\\.."), "/");
    EXPECT_EQ(ShortPathName("/tmp/../tmp"), "C:\\TMP");
}

TEST_F(DosNamesOnDisk, HostPathsInAnyCaseFindTheirFile) {
    struct Case {
        const char *given, *names;
    } cases[] = {
        {"LONGNAME_ALPHA.TXT", "longname_alpha.txt"},
        {"sub dir/INNER FILE.txt", "Sub Dir/inner file.txt"},
        {"LONGNA~2.TXT", "longname_beta.txt"}, // an alias typed as a host name
        {"ОТЧЁТ.TXT", "отчёт.txt"},
        {"readme.txt", "readme.txt"}, // the exact name wins over README.TXT
    };
    // The given spelling is turned into a DOS name and that name back into a host path, so the
    // file reached shows which one was meant.
    for (const Case &c : cases) {
        const std::string dos = ShortPathName(tree.Path(c.given));
        EXPECT_EQ(HostPathOf(dos), tree.Path(c.names)) << c.given << " -> " << dos;
    }
}

TEST_F(DosNamesOnDisk, MissingNamesNeverNameAnotherFile) {
    // LONGNA~1 and ~2 are taken: a missing long name must not borrow them,
    // or loading it would read another file.
    const std::string host = ShortPathName(tree.Path("longname_gamma.txt"));
    // Alpha and beta hold the first two numbers, so the missing name gets the next free one, which
    // leads to no file.
    EXPECT_EQ(LastPart(host), "LONGNA~3.TXT");
    EXPECT_EQ(HostPathOf(host), "");
    // The same must hold when the missing long name arrives in a DOS path instead of a host path.
    const std::string dos = ShortPathName(ShortPathName(tree.root) + "\\LONGNAMEGAMMA.TXT");
    EXPECT_EQ(LastPart(dos), "LONGNA~3.TXT");
    EXPECT_EQ(HostPathOf(dos), "");
    // Deeper missing parts are plainly cut.
    EXPECT_EQ(ShortPathName(ShortPathName(tree.root) + "\\NEW FOLDER\\longer name.txt"),
              ShortPathName(tree.root) + "\\NEWFOL~1\\LONGER~1.TXT");
}

TEST_F(DosNamesOnDisk, DrivesBeyondCStandForMountPoints) {
    tree.Dir("disk");
    const std::string inner = tree.File("disk/Long Document.txt");
    const std::vector<std::string> roots = {tree.Path("disk")};
    // The setting outlives the test unless the null at the end clears it. The checks between are
    // EXPECT, which go on after a failure; an ASSERT there could return early and leave drive D:
    // to later tests, with a pointer to a list that is gone.
    SetExtraDriveRootsForTests(&roots);
    EXPECT_EQ(LogicalDriveCount(), 4);
    EXPECT_EQ(DriveKindOf('d'), DriveKind::FileSystem);
    EXPECT_EQ(DriveKindOf('E'), DriveKind::None);
    EXPECT_EQ(DriveKindOf('A'), DriveKind::Diskette);
    EXPECT_EQ(HostPathOf("D:\\LONGDO~1.TXT"), inner);
    EXPECT_EQ(HostPathOf("D:LONGDO~1.TXT"), inner); // its current directory is its root
    EXPECT_EQ(ShortPathName("d:\\longdo~1.txt"), "D:\\LONGDO~1.TXT");
    // A file noext does exist one level above the drive's root, so a .. that climbed out would
    // find it.
    EXPECT_EQ(HostPathOf("D:\\..\\NOEXT"), ""); // no way above a drive's root
    EXPECT_EQ(HostPathOf("E:\\X"), "");
    EXPECT_EQ(HostPathOf("A:\\X"), "");
    SetExtraDriveRootsForTests(nullptr);
}

TEST_F(DosNamesOnDisk, Attributes) {
    // Makes the tree's root the working directory, which sets the PAMFLEXP.$@$ created there apart
    // from the one in Sub Dir checked at the end.
    tree.Enter();
    tree.File(".hidden");
    tree.File("PAMFLEXP.$@$");
    const std::string ro = tree.File("ro.txt");
    chmod(ro.c_str(), 0444);
    mkfifo(tree.Path("pipe").c_str(), 0644);
    // The link's target does not exist, so following the link would find nothing. The link itself
    // must still get attributes.
    symlink("nowhere", tree.Path("dangling").c_str());
    struct Case {
        const char *name;
        std::uint8_t attr;
    } cases[] = {
        {"noext", DosAttr::Archive},     {".hidden", DosAttr::Archive | DosAttr::Hidden},
        {"ro.txt", DosAttr::ReadOnly},   {"PAMFLEXP.$@$", DosAttr::Archive | DosAttr::Hidden},
        {"Sub Dir", DosAttr::Directory}, {"pipe", DosAttr::System},
        {"dangling", DosAttr::System},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DosAttributesOf(tree.root, c.name), c.attr) << c.name;
    // The page store is hidden only where the program keeps it.
    tree.File("Sub Dir/PAMFLEXP.$@$");
    EXPECT_EQ(DosAttributesOf(tree.Path("Sub Dir"), "PAMFLEXP.$@$"), DosAttr::Archive);
}

// A name's short name found among the names of its alias key alone is the
// one the whole directory gives it: aliases numbered past 9 that keep fewer
// letters, a real file with an alias's name, short and empty bases, dots,
// blanks, tildes, Cyrillic. Where the key cannot tell, the lookup says so.
TEST(DosDirectory, NamesOfOneKeyAreThoseOfTheWholeDirectory) {
    TempTree tree;
    std::vector<std::string> names = {"LONGN~12.TXT",
                                      "longn.txt",
                                      "long~1.txt",
                                      "Long Name.txt",
                                      ".hidden name",
                                      "...",
                                      " .txt",
                                      "a b.c.d",
                                      "my.file.name.txt",
                                      "~tilde file.txt",
                                      "ABCDEFGH.TXT",
                                      "abcdefgh.txt",
                                      "abcdefgi.txt",
                                      "ab",
                                      "ab~cdefgh.txt",
                                      "отчёт за год.txt",
                                      "Отчёт.txt",
                                      "x\xff\xfe.txt",
                                      "my file.txt",
                                      "MYFILE~1.TXT"};
    for (int i = 0; i < 25; ++i)
        names.push_back("longname_" + std::to_string(100 + i) + ".txt");
    for (const std::string &n : names)
        tree.File(n);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<std::string> whole = AssignShortNames(sorted, {});

    std::set<std::string> told;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string &n = sorted[i];
        bool lossless;
        const std::string key = AliasKeyOfHostName(n.data(), n.size());
        EXPECT_EQ(key, AliasKey(HostNameToCp866(n, lossless))) << n;
        for (const std::string &other : sorted) {
            const std::string otherKey = AliasKeyOfHostName(other.data(), other.size());
            EXPECT_EQ(HostNameHasAliasKey(other.data(), other.size(), key), otherKey == key)
                << other << " against " << n;
        }
        const std::vector<DosDirEntry> *entries = nullptr;
        if (NamedDosClass(tree.root, key, entries) != DosError::None) continue;
        told.insert(n);
        bool found = false;
        for (const DosDirEntry &e : *entries) {
            const auto at = std::find(sorted.begin(), sorted.end(), e.hostName);
            ASSERT_NE(at, sorted.end()) << e.hostName;
            EXPECT_EQ(e.dosName, whole[at - sorted.begin()]) << e.hostName;
            found = found || e.hostName == n;
        }
        EXPECT_TRUE(found) << n;
    }
    // Keys of six letters tell; so do shorter ones whose neighbours' aliases
    // keep more letters than they have.
    for (const char *n : {"ABCDEFGH.TXT", "abcdefgh.txt", "my file.txt", "MYFILE~1.TXT",
                          "отчёт за год.txt", "...", " .txt", "my.file.name.txt", ".hidden name"})
        EXPECT_EQ(told.count(n), 1u) << n;
    // The 25 longname_ files meet in aliases of five letters (LONGN~10):
    // their key cannot tell.
    const std::vector<DosDirEntry> *entries = nullptr;
    EXPECT_EQ(NamedDosClass(tree.root, "LONGNA", entries), DosError::ReadFault);
}

TEST(DosDirectory, UnreadableDirectoriesGiveDosErrors) {
    std::vector<DosDirEntry> entries;
    EXPECT_EQ(ListDosDirectory("/nonexistent-pfbk-dir", false, entries), DosError::PathNotFound);
    // A plain file given as a directory counts as a path not found, the same error as for a
    // missing one.
    EXPECT_EQ(ListDosDirectory("/etc/hostname", false, entries), DosError::PathNotFound);
}

} // namespace
