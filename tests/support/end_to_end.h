// What the end-to-end tests share: the real binary in a tmux pane of its
// own (the test is skipped where tmux is not installed), a scratch directory
// for the texts it is given, and the tear-down of both.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "support/tmux.h"

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_FALSE(texts.empty());
    }
    void TearDown() override { TmuxKill(s); }

    TempTree tree{"pfbk-texts"};
    const std::string texts = tree.root; // the texts, apart from the program's working directory
    TmuxSession s;
};
