// Whether /dev/shm is a file system of its own (a tmpfs), as on most
// systems. Where it is not mounted it is a plain folder of /dev, if it is
// there at all, and the tests that need it are skipped.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

inline bool DevShmMounted() {
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        // The fifth field is the mount point.
        std::istringstream fields(line);
        std::string f[5];
        for (std::string &x : f)
            fields >> x;
        if (f[4] == "/dev/shm") return true;
    }
    return false;
}
