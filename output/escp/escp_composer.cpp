#include "output/escp/escp_composer.h"

#include <algorithm>

#include "document/running_head.h"
#include "output/escp/escp_codes.h"
#include "output/escp/escp_interpreter.h"

namespace {

const EscpSetupRec PlainSetup;
const EscpSetupRec *Setup = &PlainSetup;

// A line's text between the underline codes: they count as characters of
// the line, which is cut to 106 with them, so a long head can lose its
// closing code.
void AppendHalf(std::string &out, const SideLine &line, bool trimEnd) {
    if (!line.underlined) {
        AppendLaidOutLine(out, line.text, line.margin, trimEnd);
        return;
    }
    static std::string marked; // kept for the run
    marked.assign(UnderlineOn).append(line.text).append(UnderlineOff);
    marked.resize(std::min<std::size_t>(marked.size(), MaxLineChars));
    AppendLaidOutLine(out, marked, line.margin, trimEnd);
}

// The run's first side starts by setting up a printer of a named model, and
// so does every side that goes out as a job of its own: a printer used by
// another job in between, or switched off while the sheet was turned, must
// not print it in another line spacing.
void Compose(const SheetSide &side, SideStream &out) {
    std::string &b = out.bytes;
    b.clear();
    out.writes = 0;
    const PrinterModel model = Setup->model;
    if ((side.firstOfRun || side.ownJob) && model != PrinterModel::Plain) {
        b += ResetCodes;
        if (Setup->table == EscpTable::Pc866) b += Pc866TableCodes;
        b += UpperControlsPrintableCodes;
    }
    b += model == PrinterModel::TwentyFourPin ? PrinterSetupCodes24Pin : PrinterSetupCodes;
    b += LineEnd;
    out.writeEnds[out.writes++] = b.size();
    for (int t = 1; t <= side.geometry.slots; ++t) {
        AppendEscpLine(b, side, t);
        out.writeEnds[out.writes++] = b.size();
    }
    b += EndOfSideCodes;
    out.writeEnds[out.writes++] = b.size();
}

} // namespace

const SideComposerRec EscpComposer = {Compose};

void UseEscpSetup(const EscpSetupRec *setup) {
    Setup = setup ? setup : &PlainSetup;
}

void AppendEscpLine(std::string &out, const SheetSide &side, int slot) {
    const std::size_t start = out.size();
    AppendHalf(out, side.lines[LeftPage][slot - 1], false);
    // Blanks and control bytes at the end of the right half go, except in
    // the edge slots: a head may end with ESC - 0, whose last byte is 0x00.
    AppendHalf(out, side.lines[RightPage][slot - 1], !IsEdgeSlot(side.geometry, slot));
    if (out.size() - start > 255) out.resize(start + 255); // one ShortString
    out += LineEnd;
}
