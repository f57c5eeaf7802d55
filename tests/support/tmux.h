// A small tmux driver for end-to-end tests of the real binary: the program
// runs in a detached pane of its own tmux server (its own socket), in a
// scratch working directory, under a shell line that records the terminal
// modes before and after it and its exit code.
#pragma once
#include <string>
#include <vector>

struct TmuxSession {
    std::string socket;  // tmux -L name, unique per session
    std::string workDir; // scratch directory, removed by TmuxKill
    bool running = false;
    // Shell text run in the working directory just before the program, on
    // its line (files to make, "ulimit -f 1;", "TERM=dumb ").
    std::string shellBefore;

    TmuxSession() = default;
    TmuxSession(const TmuxSession &) = delete;
    TmuxSession &operator=(const TmuxSession &) = delete;
    ~TmuxSession();
};

bool TmuxAvailable();

// Starts PFBK_BINARY with args (already quoted for /bin/sh) in a cols x rows
// pane. The pane's shell line records `stty -g` before and after the run in
// the working directory, prints "EXIT:<code>" when the program ends, and
// keeps the pane open afterwards.
bool TmuxStart(TmuxSession &s, const std::string &args = "", int cols = 80, int rows = 25);
// Starts as TmuxStart and closes the About box with Enter, so the test
// begins at the menu bar. False when the box did not come and go.
bool TmuxStartAtMenu(TmuxSession &s, const std::string &args = "");
// Keys by tmux name ("Enter", "Escape", "C-c", "Down"...).
void TmuxSendKeys(const TmuxSession &s, const std::vector<std::string> &keys);
// One key sent count times at once, as a held key repeats.
void TmuxHoldKey(const TmuxSession &s, const std::string &key, int count);
// From now on, every byte the program writes to the pane is appended to
// path as well.
void TmuxRecordOutput(const TmuxSession &s, const std::string &path);
// Text typed as it is (UTF-8).
void TmuxType(const TmuxSession &s, const std::string &utf8);
void TmuxResize(const TmuxSession &s, int cols, int rows);
// The pane's text, one line per row; with escapes the colours and attributes
// come as SGR sequences.
std::string TmuxCapture(const TmuxSession &s, bool escapes = false);
std::vector<std::string> TmuxRows(const TmuxSession &s);
// Waits until text appears in the pane; false after timeoutMs.
bool TmuxWaitFor(const TmuxSession &s, const std::string &text, int timeoutMs = 5000);
// Waits until text is gone from the pane.
bool TmuxWaitGone(const TmuxSession &s, const std::string &text, int timeoutMs = 5000);
// The program's exit code once it has ended; -1 if it has not within timeoutMs.
int TmuxExitCode(const TmuxSession &s, int timeoutMs = 5000);
// The program's process id while it runs (a child of the pane's shell), or -1.
int TmuxProgramPid(const TmuxSession &s);
// `stty -g` as recorded before and after the run ("" when not yet written).
std::string TmuxSttyBefore(const TmuxSession &s);
std::string TmuxSttyAfter(const TmuxSession &s, int timeoutMs = 5000);
// The pane's title, and what tmux gives a pane that has set none (the host name).
std::string TmuxPaneTitle(const TmuxSession &s);
std::string TmuxDefaultTitle(const TmuxSession &s);
// Ends the tmux server and removes the working directory.
void TmuxKill(TmuxSession &s);
