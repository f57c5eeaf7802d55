/*
 * Keeps the scratch directory's path in one static string for the exit handler to remove, and
 * makes a halt abort.
 */
#include "fuzz/fuzz_support.h"

#include <filesystem>
#include <unistd.h>

#include "base/halt.h"

namespace {
std::string Scratch;

void RemoveScratch() {
    if (Scratch.empty()) return;
    if (chdir("/") != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(Scratch, ec);
}

void HaltReached(int code) {
    std::fprintf(stderr, "Halt(%d) reached from a fuzzed input\n", code);
    std::abort();
}
} // namespace

void EnterScratchDirectory(const char *tag) {
    std::string pattern = std::string("/tmp/pfbk-fuzz-") + tag + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        std::perror("scratch directory");
        std::abort();
    }
    Scratch = pattern;
    // Runs at a normal exit; std::abort skips it.
    std::atexit(RemoveScratch);
}

void StopOnHalt() {
    SetHaltHook(HaltReached);
}
