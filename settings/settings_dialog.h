// The modes dialog: the working modes in five groups of the modes window.
// Changes act on Settings at once; Esc undoes all of them.
#pragma once
#include <cstdint>
#include <string>

#include "settings/option_groups.h"

// The twelve item labels, by index 1..12.
const std::string &OptionLabels(int index);

// The callbacks of the five groups.
void PageLayoutItems(std::uint8_t index, OptionItemRecord &item, bool store);
void NumberingItems(std::uint8_t index, OptionItemRecord &item, bool store);
void HeadTextItems(std::uint8_t index, OptionItemRecord &item, bool store);
void HeadAlignItems(std::uint8_t index, OptionItemRecord &item, bool store);
void HeadPlaceItems(std::uint8_t index, OptionItemRecord &item, bool store);

// Runs the dialog until Enter keeps the changes or Esc undoes them.
void SettingsDialog();
