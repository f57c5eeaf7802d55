// Any Linux file names (UTF-8 or not) through the DOS view of names.
//
// The input is a list of names cut at NUL and '/'. Every short name handed
// out is a valid upper-case 8.3 name, unique in its directory, kept when the
// directory is listed again or loses another entry; and when the names are
// real files, the DOS path of each leads back to that very file.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/strings.h"
#include "fuzz/fuzz_support.h"
#include "ui/dos/dos_names.h"
#include "ui/dos/short_names.h"

namespace {

constexpr std::size_t MaxNames = 12;

std::vector<std::string> NamesOf(const std::uint8_t *data, std::size_t size) {
    std::set<std::string> names;
    std::string cur;
    auto take = [&] {
        if (!cur.empty() && cur != "." && cur != ".." && names.size() < MaxNames)
            names.insert(cur.substr(0, 255));
        cur.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 || data[i] == '/')
            take();
        else
            cur.push_back(static_cast<char>(data[i]));
    }
    take();
    return {names.begin(), names.end()}; // a directory lists them sorted
}

void CheckShort(const std::string &s, const std::string &host) {
    FUZZ_CHECK(IsValidShortName(s), "'%s' for '%s' is no 8.3 name", s.c_str(), host.c_str());
    FUZZ_CHECK(UpperCase(s) == s, "'%s' for '%s' is not upper case", s.c_str(), host.c_str());
}

// Each part after the drive is an 8.3 name.
void CheckDosPath(const std::string &dos, const std::string &host) {
    FUZZ_CHECK(dos.size() >= 3 && dos[1] == ':' && dos[2] == '\\', "'%s' for '%s' has no drive",
               dos.c_str(), host.c_str());
    std::size_t from = 3;
    while (from < dos.size()) {
        std::size_t to = dos.find('\\', from);
        if (to == std::string::npos) to = dos.size();
        CheckShort(dos.substr(from, to - from), host);
        from = to + 1;
    }
}

void CheckAssignment(const std::vector<std::string> &names) {
    const std::vector<std::string> shorts = AssignShortNames(names, {});
    FUZZ_CHECK(shorts.size() == names.size(), "%zu names for %zu", shorts.size(), names.size());
    std::set<std::string> seen;
    std::map<std::string, std::string> given;
    for (std::size_t i = 0; i < names.size(); ++i) {
        CheckShort(shorts[i], names[i]);
        FUZZ_CHECK(seen.insert(shorts[i]).second, "'%s' handed out twice", shorts[i].c_str());
        bool lossless;
        const std::string cp = HostNameToCp866(names[i], lossless);
        if (lossless && IsValidShortName(cp) && UpperCase(cp) == cp)
            FUZZ_CHECK(shorts[i] == cp, "the 8.3 name '%s' became '%s'", cp.c_str(),
                       shorts[i].c_str());
        given[names[i]] = shorts[i];
        CheckShort(LoneShortName(names[i]), names[i]);
        CheckShort(ShortenDosPart(cp), names[i]);
    }
    FUZZ_CHECK(AssignShortNames(names, given) == shorts, "the same directory listed again differs");
    if (names.size() > 1) {
        // One entry goes: the others keep the names the user has seen.
        for (std::size_t gone = 0; gone < names.size(); ++gone) {
            std::vector<std::string> rest = names;
            rest.erase(rest.begin() + static_cast<long>(gone));
            const std::vector<std::string> after = AssignShortNames(rest, given);
            for (std::size_t i = 0; i < rest.size(); ++i)
                FUZZ_CHECK(after[i] == given[rest[i]], "'%s' changed from '%s' to '%s'",
                           rest[i].c_str(), given[rest[i]].c_str(), after[i].c_str());
        }
    }
}

// The names as files of one directory: each DOS path names its own file.
void CheckRoundTrip(const std::vector<std::string> &names) {
    const std::string dir = "d";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (mkdir(dir.c_str(), 0700) != 0) std::abort();
    std::vector<std::pair<std::string, ino_t>> files;
    for (const std::string &n : names) {
        const std::string path = dir + "/" + n;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) continue; // a name this file system does not take
        struct stat st;
        if (fstat(fd, &st) == 0) files.push_back({path, st.st_ino});
        close(fd);
    }
    for (const auto &[path, ino] : files) {
        const std::string dos = ShortPathName(path);
        CheckDosPath(dos, path);
        const std::string back = HostPathOf(dos);
        struct stat st;
        FUZZ_CHECK(!back.empty() && stat(back.c_str(), &st) == 0 && st.st_ino == ino,
                   "'%s' -> '%s' -> '%s' is another file", path.c_str(), dos.c_str(), back.c_str());
        // A print without the screen takes the path without the DOS name.
        FUZZ_CHECK(ExistingHostPath(path) == back, "'%s' is found as '%s', not '%s'", path.c_str(),
                   ExistingHostPath(path).c_str(), back.c_str());
    }
    std::filesystem::remove_all(dir, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    StopOnHalt();
    EnterScratchDirectory("names");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::vector<std::string> names = NamesOf(data, size);
    if (names.empty()) return 0;
    CheckAssignment(names);
    CheckRoundTrip(names);
    return 0;
}
