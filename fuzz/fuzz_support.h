// Shared by the fuzz targets: a check that stops the run with a message
// (libFuzzer then saves the input), and a scratch working directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run at a broken invariant; the input that did it is kept.
#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n  ", __FILE__, __LINE__, #cond);    \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fputc('\n', stderr);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Makes a fresh directory under /tmp the working directory for the rest of
// the run; it is removed, with what is in it, when the process ends.
void EnterScratchDirectory(const char *tag);

// Halt must never be reached from the code under test: it stops the run.
void StopOnHalt();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
