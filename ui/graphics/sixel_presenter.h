// The surface drawn as sixel graphics in the terminal the program runs in.
#pragma once
#include "ui/graphics/presenter_record.h"

extern const GraphicsPresenter SixelPresenter;

// True when the program runs in a terminal that answers the device-attributes
// query with 4 (sixel graphics) within timeoutMs.
bool SixelPresenterUsable(int timeoutMs);
