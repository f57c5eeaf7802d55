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
