// The terminal's answer to the primary device attributes question (Esc [ c):
// "Esc [ ? class ; attr ; attr ... c". Attribute 4 is sixel graphics.
#pragma once
#include <cstddef>
#include <string>

struct DeviceAttributesReply {
    std::size_t at, length; // where the answer stands in the bytes read
    bool sixel;
};

// Looks for a complete answer among bytes read from the terminal.
bool FindDeviceAttributesReply(const std::string &bytes, DeviceAttributesReply &reply);

// Whether an answer ends among bytes that come a read at a time (keys, and
// an answer that came too late for its question, which may be cut anywhere
// between two reads). carried keeps, between calls, the start of an answer
// the last read cut off; a found answer empties it.
bool DeviceAttributesReplyEnds(std::string &carried, const char *bytes, std::size_t n);
