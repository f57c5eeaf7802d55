// Scratch directories: every one a test uses is made here, fresh under
// /tmp, and removed here with everything in it (a directory a test made
// unreadable included). TempTree is one for a test's length, which can also
// stand as the working directory.
#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/dos/drives.h"

// A new directory /tmp/PREFIX-XXXXXX; "" when none can be made.
inline std::string MakeTempDir(const std::string &prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Removes the directory and everything in it.
inline void RemoveTempDir(const std::string &dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
}

struct TempTree {
    std::string root;
    std::string savedCwd;

    explicit TempTree(const std::string &prefix = "pfbk-tree") : root(MakeTempDir(prefix)) {}
    ~TempTree() {
        if (!savedCwd.empty() && chdir(savedCwd.c_str()) != 0) {
        }
        RemoveTempDir(root);
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    std::string Path(const std::string &rel) const { return root + "/" + rel; }

    // A file with the given content (host name bytes as they are).
    std::string File(const std::string &rel, const std::string &content = "text\r\n") const {
        const std::string p = Path(rel);
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (write(fd, content.data(), content.size()) < 0) {
            }
            close(fd);
        }
        return p;
    }
    std::string Dir(const std::string &rel) const {
        const std::string p = Path(rel);
        mkdir(p.c_str(), 0755);
        return p;
    }
    // Makes the tree's root (or a directory in it) the working directory
    // until the tree goes.
    void Enter(const std::string &rel = "") {
        if (savedCwd.empty()) savedCwd = WorkingDirectory();
        const std::string p = rel.empty() ? root : Path(rel);
        if (chdir(p.c_str()) != 0) {
        }
    }
};
