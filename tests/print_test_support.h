// Shared by the printing tests: a fresh directory with its own page store, a
// text of numbered pages, the printer stream into a file, and an operator
// who answers the prompts from a script (Enter when the script is empty).
#pragma once
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/work_dir.h"
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_store.h"
#include "output/job/print_options.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#include "session/operator.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/window.h"

// What the operator saw and how they answer. Each answer is a list of keys
// queued when a key is wanted: {Enter} prints, {Esc} stops, {Enter, Esc}
// prints and then stops the side after its first line.
struct Operator {
    static inline std::vector<std::string> prompts;             // PrintWindow label rows, UTF-8
    static inline std::vector<std::string> hints;               // PrintWindow hint rows, UTF-8
    static inline std::vector<std::string> booklets;            // BookletWindow rows at each prompt
    static inline std::vector<std::pair<int, int>> promptAttrs; // label, hint
    static inline std::vector<std::string> errors;              // error box messages
    static inline std::deque<std::vector<std::uint16_t>> answers;
    static inline std::deque<std::uint16_t> errorAnswers; // keys for error boxes

    static std::string Row(int row, int from, int to) {
        std::string s = TrimRight(ScreenTextCp866(row, from, to));
        std::size_t lead = s.find_first_not_of(' ');
        return Cp866ToUtf8(lead == std::string::npos ? std::string() : s.substr(lead));
    }
    static void OnKeyWanted() {
        if (WindowIsShown(ErrorWindow)) {
            errors.push_back(Row(12, 20, 59));
            std::uint16_t k = Key::Enter;
            if (!errorAnswers.empty()) {
                k = errorAnswers.front();
                errorAnswers.pop_front();
            }
            HeadlessPushKey(k);
            return;
        }
        if (WindowIsShown(PrintWindow)) {
            prompts.push_back(Row(14, 24, 56));
            hints.push_back(Row(15, 24, 56));
            promptAttrs.push_back({AttrAt(24, 14), AttrAt(56, 15)});
            if (WindowIsShown(BookletWindow)) booklets.push_back(Row(10, 27, 53));
        }
        std::vector<std::uint16_t> keys = {Key::Enter};
        if (!answers.empty()) {
            keys = answers.front();
            answers.pop_front();
        }
        for (auto k : keys)
            HeadlessPushKey(k);
    }
    static void Install() {
        prompts.clear();
        hints.clear();
        booklets.clear();
        promptAttrs.clear();
        errors.clear();
        answers.clear();
        errorAnswers.clear();
        HeadlessOnEmpty(OnKeyWanted);
    }
};

// A printer that is a character device: a pseudo-terminal in raw mode, so
// every byte passes unchanged and the test reads them back at its master.
// The port writes a device a line at a time.
struct PtyPrinter {
    int master = -1, slave = -1;
    std::string path;

    PtyPrinter() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        path = ptsname(master);
        // Held open by the test, so the terminal outlives the port's opens.
        slave = open(path.c_str(), O_RDWR | O_NOCTTY);
        termios t;
        if (slave < 0 || tcgetattr(slave, &t) != 0) return;
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ~PtyPrinter() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    // Everything the port wrote since the last call: the port is closed, a
    // mark of the test's own follows its bytes, and the master is read up
    // to the mark.
    std::string Take() {
        PrinterClose();
        static const std::string mark("\xFF<end of the test's bytes>\xFF");
        std::string got;
        if (write(slave, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) return got;
        while (got.size() < mark.size() ||
               got.compare(got.size() - mark.size(), mark.size(), mark)) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) {
                ADD_FAILURE() << "the pseudo-terminal gave no more bytes";
                return got;
            }
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return got;
            got.append(buf, static_cast<std::size_t>(n));
        }
        got.resize(got.size() - mark.size());
        return got;
    }
};

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        work_.Enter("pfbk-print");
        dir_ = work_.dir;
        EnsureWindowSet();
        EditWindowRelative = true;
        EditTrimBlanks = false;
        SetDefaultSettings();
        CreatePageStore();
        UseOperator(nullptr); // the screen asks whether to retry
        ASSERT_TRUE(PrinterOpenAtStartUp(OutPath()));
        Operator::Install();
    }
    void TearDown() override {
        HeadlessOnEmpty(nullptr);
        PrinterClose();
        if (PageStoreCreated()) DisposePageStore();
        Document = LoadedText();
        work_.Leave();
    }

    std::string OutPath() const { return (dir_ / "out.prn").string(); }

    // A text of n pages of Settings.LinesPerPage lines; line k of page p
    // reads "p<p>l<k>".
    static std::string NumberedText(int n) {
        std::string text;
        for (int p = 1; p <= n; ++p)
            for (int k = 1; k <= Settings.LinesPerPage; ++k)
                text += "p" + std::to_string(p) + "l" + std::to_string(k) + "\r\n";
        return text;
    }
    void LoadPages(int n) {
        std::ofstream("text.txt", std::ios::binary) << NumberedText(n);
        LoadText("text.txt");
        ASSERT_FALSE(Document.NoTextLoaded);
        ASSERT_EQ(Document.PageCount, n);
    }
    std::string Printed() {
        PrinterClose();
        std::ifstream f(OutPath(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    TempWorkDir work_;
    std::filesystem::path dir_;
};
