// What tests of the program's commands share: a fresh working directory for
// each test, so the page store, PFBK.SET and the texts never meet another
// test's, and the window set, built once per test program as start-up does.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "session/window_set.h"

inline void EnsureWindowSet() {
    static bool built = false;
    if (!built) {
        ASSERT_TRUE(BuildWindowSet());
        built = true;
    }
}

struct TempWorkDir {
    std::filesystem::path dir, old;

    void Enter(const std::string &prefix) {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void Leave() {
        if (dir.empty()) return;
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
        dir.clear();
    }
};
