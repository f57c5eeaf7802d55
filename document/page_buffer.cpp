#include "document/page_buffer.h"

#include <cstring>

PageBuffer PageBuffers[2];
std::uint8_t LineCursor = 1;

void ClearPageBuffer(int side) {
    LineCursor = 1;
    std::memset(&PageBuffers[side], 0, sizeof(PageBuffer));
}
