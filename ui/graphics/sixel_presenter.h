// The surface drawn as sixel graphics in the terminal the program runs in.
#pragma once
#include "ui/graphics/presenter_record.h"

extern const GraphicsPresenter SixelPresenter;
