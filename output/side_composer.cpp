#include "output/side_composer.h"

#include "output/escp/escp_composer.h"

// The one place a printer language is chosen.
const SideComposerRec &SideComposerInUse() {
    return EscpComposer;
}
