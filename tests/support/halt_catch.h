// Tests run the program's procedures in-process; Halt throws this instead of
// ending the test program.
#pragma once
#include <stdexcept>
#include <string>

struct HaltCalled : std::runtime_error {
    int code;
    explicit HaltCalled(int c) : std::runtime_error("Halt(" + std::to_string(c) + ")"), code(c) {}
};
