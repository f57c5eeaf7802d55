// The printer language the sides are composed in.
#pragma once
#include "output/job/sheet_side.h"

const SideComposerRec &SideComposerInUse();
// Seam for tests: a composer of the test's own in place of the printer
// language's (null puts it back).
void UseSideComposer(const SideComposerRec *composer);
