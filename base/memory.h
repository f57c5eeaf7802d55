#pragma once
#include <cstddef>

// Heap allocation that reports failure instead of ending the program.
bool AllocChecked(void *&p, std::size_t size);
void FreeChecked(void *&p);
