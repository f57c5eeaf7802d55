// Shared by the document tests: each test runs in a fresh directory of its
// own, so the page store and the texts it writes never meet another test's.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/page_buffer.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "tests/support/work_dir.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/window.h"

class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        work_.Enter("pfbk-doc");
        dir_ = work_.dir;
    }
    void TearDown() override { work_.Leave(); }
    static void WriteFile(const std::string &name, const std::string &bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static bool Exists(const std::string &name) {
        std::error_code ec;
        return std::filesystem::symlink_status(name, ec).type() !=
               std::filesystem::file_type::not_found;
    }
    TempWorkDir work_;
    std::filesystem::path dir_;
};

// Stands in for the user at the error box: notes the message (row 12 of the
// screen) and whether the wait window was still shown, then presses Enter.
struct ErrorBoxSpy {
    static inline std::vector<std::string> messages;
    static inline std::vector<bool> waitShown;
    static void OnKeyWanted() {
        std::string row = TrimRight(ScreenTextCp866(12, 20, 59));
        std::size_t lead = row.find_first_not_of(' ');
        messages.push_back(Cp866ToUtf8(lead == std::string::npos ? "" : row.substr(lead)));
        waitShown.push_back(WindowIsShown(WaitWindow));
        HeadlessPushKey(Key::Enter);
    }
    static void Install() {
        messages.clear();
        waitShown.clear();
        HeadlessOnEmpty(OnKeyWanted);
    }
    static void Remove() { HeadlessOnEmpty(nullptr); }
};

// The windows are built once for the test program, the settings set to their
// defaults before every test.
inline void PrepareShell() {
    EnsureWindowSet();
    SetDefaultSettings();
}

inline std::string SlotText(int side, int slot) {
    return PageSlot(side, slot).str();
}
