// The surface shown through the kitty graphics protocol in the terminal the
// program runs in (also over SSH: it travels with the text).
#pragma once
#include "ui/graphics/presenter_record.h"

extern const GraphicsPresenter KittyPresenter;
