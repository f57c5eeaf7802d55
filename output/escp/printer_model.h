// What the ESC/P stream is set up for: the printer's model and where its
// character table comes from.
#pragma once
#include <cstdint>

// The printer the stream is set up for (--escp=): the stream as it always
// was; or a 9-pin or 24-pin printer, reset and told that 0x80-0x9F are
// characters at the start of every print run, the 24-pin one given its own
// line-spacing code. The PDF's model of the printer reads the stream as
// that printer would.
enum class PrinterModel : std::uint8_t { Plain, NinePin, TwentyFourPin };

// Panel: the printer's character table is left as its panel set it; Pc866:
// the stream selects PC866 itself after its reset.
enum class EscpTable : std::uint8_t { Panel, Pc866 };

// How the ESC/P stream is set up, as the run's options ask (--escp=,
// --escp-table=).
struct EscpSetupRec {
    PrinterModel model = PrinterModel::Plain;
    EscpTable table = EscpTable::Panel;
};
