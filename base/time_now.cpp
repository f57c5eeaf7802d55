/*
 * Takes the clock's time, lets SOURCE_DATE_EPOCH replace it, and breaks the result down into local
 * time.
 */
#include "base/time_now.h"

#include <cstdlib>

std::tm PrintTimeNow() {
    std::time_t now = std::time(nullptr);
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char *end = nullptr;
        const long long v = std::strtoll(epoch, &end, 10);
        // An empty value, trailing characters or a negative number leave the clock's time in
        // place.
        if (end != epoch && *end == 0 && v >= 0) now = static_cast<std::time_t>(v);
    }
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}
