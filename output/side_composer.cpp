#include "output/side_composer.h"

#include "output/escp/escp_composer.h"

namespace {
const SideComposerRec *Override = nullptr;
}

const SideComposerRec &SideComposerInUse() {
    if (Override) return *Override;
    // The one place a printer language is chosen.
    return EscpComposer;
}

void UseSideComposer(const SideComposerRec *composer) {
    Override = composer;
}
