// Questions to the terminal that are answered on its input: each is followed
// by the device-attributes question (Esc [ c), which every terminal answers,
// so that its answer ends the wait whether the first one came or not.
#pragma once
#include <string>

#include "ui/terminal/device_attributes.h"

// Writes question and Esc [ c and reads until the device attributes answer,
// at most timeoutMs. The bytes read, that answer taken out, go to bytes: the
// caller takes its own answer out and hands the rest to the keys
// (KeySourceFeed). False when the terminal did not answer in time.
bool AskTerminal(const std::string &question, int timeoutMs, std::string &bytes,
                 DeviceAttributesReply &attributes);
