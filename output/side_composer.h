// The printer language the sides are composed in.
#pragma once
#include "output/sheet_side.h"

const SideComposerRec &SideComposerInUse();
