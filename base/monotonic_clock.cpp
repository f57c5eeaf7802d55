/*
 * Joins seconds and nanoseconds into whole milliseconds, dropping the rest: 2 s and 3999999 ns
 * give 2003.
 */
#include "base/monotonic_clock.h"

#include <ctime>

long long MonotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
