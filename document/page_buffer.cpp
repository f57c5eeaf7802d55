/*
 * Holds the two shared page images and empties one side for refilling.
 */
#include "document/page_buffer.h"

#include <cstring>

PageBuffer PageBuffers[2];
bool HeadUnderlined[2] = {false, false};
std::uint8_t LineCursor = 1;

void ClearPageBuffer(int side) {
    // Restarts whichever side is cleared, so fetching a page into side 1 resets it too.
    LineCursor = 1;
    std::memset(&PageBuffers[side], 0, sizeof(PageBuffer));
    HeadUnderlined[side] = false;
}
