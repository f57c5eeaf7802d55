/*
 * Runs the program in a detached tmux pane by issuing tmux commands through the shell, and learns
 * what happened from the pane's text and from small files the pane's shell line leaves in the
 * scratch directory. TmuxStart comes first, as it sets the socket name and directory the other
 * calls rely on. The waiting functions poll the pane or a file until a condition holds or time
 * runs out.
 */
#include "support/tmux.h"

#include "support/processes.h"
#include "support/shell.h"
#include "support/temp_tree.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Quotes a word for /bin/sh.
std::string Quote(const std::string &s) {
    // Nothing is special to sh inside single quotes but the quote itself, so that one closes the
    // string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a shell command and gives its standard output.
std::string Run(const std::string &cmd) {
    // The exit status is dropped too, so a tmux command that fails shows only in its missing
    // output.
    return ShellOutput(cmd + " 2>/dev/null");
}

std::string Tmux(const TmuxSession &s) {
    return "tmux -u -L " + Quote(s.socket) + " ";
}

// A file that cannot be opened reads as empty, so the polling callers treat "not there yet" and
// "nothing written yet" alike.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::string();
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

TmuxSession::~TmuxSession() {
    TmuxKill(*this);
}

bool TmuxAvailable() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

bool TmuxStart(TmuxSession &s, const std::string &args, int cols, int rows) {
    static std::atomic<int> counter{0};
    s.workDir = MakeTempDir("pfbk-e2e");
    if (s.workDir.empty()) return false;
    // The process id keeps test programs running side by side apart, the counter the sessions
    // within one.
    s.socket = "pfbk-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);

    // No user configuration; the terminal type the port assumes inside tmux.
    const std::string conf = s.workDir + "/.tmux.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // tmux reads it.
    std::ofstream(conf) << "set -g default-terminal tmux-256color\n"
                           "set -g remain-on-exit on\n"
                           "set -g history-limit 0\n";
    // No core files from the crash tests.
    // The log of the screen's standard error stays in the scratch folder.
    const std::string line =
        "ulimit -c 0; stty -g > .stty-before; XDG_STATE_HOME=" + Quote(s.workDir + "/.state") +
        "; export XDG_STATE_HOME; " + s.shellBefore + Quote(PFBK_BINARY) + " " + args +
        "; code=$?; echo $code > .exit-code; stty -g > .stty-after; "
        "echo \"EXIT:$code\"; exec tail -f /dev/null";
    // The line is quoted twice: the shell behind std::system strips the outer layer, the one tmux
    // starts strips the inner, and sh -c gets it whole.
    const std::string cmd = Tmux(s) + "-f " + Quote(conf) + " new-session -d -s pfbk -x " +
                            std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
                            Quote(s.workDir) + " " + Quote("sh -c " + Quote(line));
    // On failure running stays false, so TmuxKill sends no kill-server but still removes the
    // directory.
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return false;
    s.running = true;
    // The window keeps the requested size with no client attached.
    Run(Tmux(s) + "set-option -t pfbk window-size manual");
    return true;
}

void TmuxSendKeys(const TmuxSession &s, const std::vector<std::string> &keys) {
    for (const std::string &k : keys) {
        Run(Tmux(s) + "send-keys -t pfbk " + Quote(k));
        // Keys sent one by one, as a person types them, not as one sequence.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

void TmuxHoldKey(const TmuxSession &s, const std::string &key, int count) {
    Run(Tmux(s) + "send-keys -t pfbk -N " + std::to_string(count) + " " + Quote(key));
}

// The path is quoted for the shell tmux runs cat in, then the whole command for ours. With -o, a
// second call while recording stops it.
void TmuxRecordOutput(const TmuxSession &s, const std::string &path) {
    Run(Tmux(s) + "pipe-pane -o -t pfbk " + Quote("cat >> " + Quote(path)));
}

void TmuxType(const TmuxSession &s, const std::string &utf8) {
    // With -l the text goes in literally; without it "Enter" would press the key.
    Run(Tmux(s) + "send-keys -t pfbk -l " + Quote(utf8));
}

void TmuxResize(const TmuxSession &s, int cols, int rows) {
    Run(Tmux(s) + "resize-window -t pfbk -x " + std::to_string(cols) + " -y " +
        std::to_string(rows));
}

std::string TmuxCapture(const TmuxSession &s, bool escapes) {
    return Run(Tmux(s) + "capture-pane -p " + (escapes ? "-e " : "") + "-t pfbk");
}

std::vector<std::string> TmuxRows(const TmuxSession &s) {
    std::vector<std::string> rows;
    std::istringstream in(TmuxCapture(s));
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

bool TmuxWaitFor(const TmuxSession &s, const std::string &text, int timeoutMs) {
    // The pane is captured anew at each probe, and text must fit within one row, since rows are
    // parted by line breaks.
    return WaitUntil([&] { return TmuxCapture(s).find(text) != std::string::npos; }, timeoutMs);
}

// Also true at once if the text has not been drawn yet, so wait for it to appear first.
bool TmuxWaitGone(const TmuxSession &s, const std::string &text, int timeoutMs) {
    return WaitUntil([&] { return TmuxCapture(s).find(text) == std::string::npos; }, timeoutMs);
}

int TmuxExitCode(const TmuxSession &s, int timeoutMs) {
    std::string code;
    // The redirection creates the file before echo fills it, hence the test for content and not
    // for existence.
    WaitUntil([&] { return !(code = Trimmed(ReadFile(s.workDir + "/.exit-code"))).empty(); },
              timeoutMs);
    return code.empty() ? -1 : std::atoi(code.c_str());
}

int TmuxProgramPid(const TmuxSession &s) {
    const std::string shell = Trimmed(Run(Tmux(s) + "display-message -p -t pfbk '#{pane_pid}'"));
    if (shell.empty()) return -1;
    // The kernel lists the shell's direct children here as process ids parted by blanks; the one
    // whose command name is pfbk is taken.
    const std::string children = ReadFile("/proc/" + shell + "/task/" + shell + "/children");
    std::istringstream in(children);
    int pid = -1;
    for (int child; in >> child;) {
        const std::string exe = Trimmed(ReadFile("/proc/" + std::to_string(child) + "/comm"));
        if (exe == "pfbk") pid = child;
    }
    return pid;
}

// Reads once without waiting, so it may be empty right after TmuxStart.
std::string TmuxSttyBefore(const TmuxSession &s) {
    return Trimmed(ReadFile(s.workDir + "/.stty-before"));
}

// Waits on its own, because the shell line writes this file after the exit code: TmuxExitCode may
// return before it exists.
std::string TmuxSttyAfter(const TmuxSession &s, int timeoutMs) {
    std::string after;
    WaitUntil([&] { return !(after = Trimmed(ReadFile(s.workDir + "/.stty-after"))).empty(); },
              timeoutMs);
    return after;
}

// Can be called again, as the destructor does after an explicit call: running is then false and
// the empty workDir removes nothing.
void TmuxKill(TmuxSession &s) {
    if (s.running) {
        Run(Tmux(s) + "kill-server");
        s.running = false;
    }
    RemoveTempDir(s.workDir);
    s.workDir.clear();
}

std::string TmuxPaneTitle(const TmuxSession &s) {
    return Trimmed(Run(Tmux(s) + "display-message -p -t pfbk '#{pane_title}'"));
}

std::string TmuxDefaultTitle(const TmuxSession &s) {
    return Trimmed(Run(Tmux(s) + "display-message -p -t pfbk '#{host}'"));
}

bool TmuxStartAtMenu(TmuxSession &s, const std::string &args) {
    // Enter is sent only once the box is seen, so the key cannot arrive before there is a box to
    // close.
    if (!TmuxStart(s, args) || !TmuxWaitFor(s, "Pamflex Printing")) return false;
    TmuxSendKeys(s, {"Enter"});
    return TmuxWaitGone(s, "Pamflex Printing");
}
