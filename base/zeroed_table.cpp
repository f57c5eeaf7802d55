#include "base/zeroed_table.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

// The heap clears what calloc hands out (all but memory it has just taken
// from the system), which faults in every page of a table however little of
// it is used; a mapping costs two calls instead, more than clearing below a
// few pages.
constexpr std::size_t MappedFrom = 16 * 1024;

} // namespace

void *ZeroedTableAlloc(std::size_t bytes) {
    if (bytes < MappedFrom) return std::calloc(1, bytes);
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void ZeroedTableFree(void *p, std::size_t bytes) {
    if (bytes < MappedFrom)
        std::free(p);
    else
        munmap(p, bytes);
}
