#include "base/zeroed_table.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

// Below this the heap's own zeroed memory is as cheap.
constexpr std::size_t MappedFrom = 64 * 1024;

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
