/*
 * The pointer is null after a failed allocation and after freeing, so a repeated free does
 * nothing.
 */
#include "base/memory.h"

#include <cstdlib>

bool AllocChecked(void *&p, std::size_t size) {
    p = std::malloc(size);
    return p != nullptr;
}

void FreeChecked(void *&p) {
    std::free(p);
    p = nullptr;
}
