// A sheet side as an ESC/P stream: the set-up codes of the printer's model,
// every line with its underline codes, the end codes.
#pragma once
#include <string>

#include "output/escp/printer_model.h"
#include "output/job/sheet_side.h"

extern const SideComposerRec EscpComposer;
// The set-up the composer follows, the run's (kept where it is; null for
// the plain stream).
void UseEscpSetup(const EscpSetupRec *setup);

// One printed line of slot (1 to slots): the left page's line, the right
// page's line (trimmed except in the edge slots), at most 255 bytes, CR LF.
void AppendEscpLine(std::string &out, const SheetSide &side, int slot);
