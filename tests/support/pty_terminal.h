// The real binary on a pseudo-terminal of the test's own, the test playing
// the terminal: it reads every byte the program writes, answers the
// terminal questions as a given terminal would (kitty graphics, sixel, its
// sizes in pixels) and types keys.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// How the played terminal answers; an empty answer is none at all.
struct PlayedTerminal {
    int cols = 80, rows = 25;
    int kernelWidthPx = 0, kernelHeightPx = 0; // what TIOCGWINSZ tells
    std::string kittyAnswer;                   // to the a=q query
    std::string areaAnswer;                    // to CSI 14 t
    std::string cellAnswer;                    // to CSI 16 t
    std::string attributesAnswer;              // to CSI c
    std::string sixelLimitAnswer;              // to CSI ? 2 ; 1 ; 0 S (XTSMGRAPHICS)
    // The first round of questions (up to the first CSI c) is answered this
    // many milliseconds late, as over a slow link (0: at once; -1: never).
    int firstRoundLateMs = 0;
    // The program's address space limit (RLIMIT_AS) in bytes; 0: none.
    unsigned long long addressSpaceBytes = 0;
};

struct PtyProgram {
    int master = -1;
    pid_t pid = -1;
    std::string workDir; // scratch directory, removed by PtyEnd
    std::string output;  // everything the program wrote so far
    std::size_t answeredUpTo = 0;
    int exitCode = -1;
    int attributeQuestions = 0; // CSI c seen so far
    PlayedTerminal terminal;
    std::string lateAnswers; // held back, written at lateAt
    std::uint64_t lateAt = 0;

    PtyProgram() = default;
    PtyProgram(const PtyProgram &) = delete;
    PtyProgram &operator=(const PtyProgram &) = delete;
    ~PtyProgram();
};

// Starts PFBK_BINARY with args in a fresh working directory (files given
// as name and content are made there first) with TERM=xterm-256color and
// neither tmux, SSH nor a display in its environment.
bool PtyStart(PtyProgram &p, const PlayedTerminal &t, const std::vector<std::string> &args,
              const std::vector<std::pair<std::string, std::string>> &files = {});
// Reads and answers for ms milliseconds, or until text has appeared in the
// output after position from (true then).
bool PtyWaitFor(PtyProgram &p, const std::string &text, std::size_t from, int ms);
void PtyType(PtyProgram &p, const std::string &bytes);
// The exit code once the program has ended within ms (-1 otherwise).
int PtyExitCode(PtyProgram &p, int ms);
void PtyEnd(PtyProgram &p);
