// A scratch directory tree for tests of the DOS view of files: made fresh
// under /tmp, removed with everything in it at the end. Can also stand as
// the working directory for the test's length.
#pragma once
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/dos/drives.h"

struct TempTree {
    std::string root;
    std::string savedCwd;

    TempTree() {
        char pattern[] = "/tmp/pfbk-tree-XXXXXX";
        const char *made = mkdtemp(pattern);
        root = made ? made : "";
    }
    ~TempTree() {
        if (!savedCwd.empty() && chdir(savedCwd.c_str()) != 0) {
        }
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root, ec);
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
