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
#include "tests/support/temp_tree.h"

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
        const std::string made = MakeTempDir(prefix);
        ASSERT_FALSE(made.empty());
        dir = made;
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void Leave() {
        if (dir.empty()) return;
        std::filesystem::current_path(old);
        RemoveTempDir(dir.string());
        dir.clear();
    }
};
