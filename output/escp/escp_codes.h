// The Epson ESC/P codes the program writes; the side composer
// (escp_composer) makes every sheet side from them and the side's lines.
#pragma once
#include <string>

// ESC A 8 (line spacing 8/72") and SI (condensed) before every side; DC2
// (condensed off) and FF (eject) after it.
inline const std::string PrinterSetupCodes("\x1B\x41\x08\x0F", 4);
// A 24-pin printer reads ESC A n as n/60": its 8/72" is ESC 3 20 (20/180").
inline const std::string PrinterSetupCodes24Pin("\x1B\x33\x14\x0F", 4);
// ESC @ (reset) and ESC 6 (0x80-0x9F printable: the capitals А-Я of PC866)
// before the first side of every run, for a printer of a named model, and
// before every side that is a job of its own (a raw queue's).
inline const std::string ResetCodes("\x1B\x40", 2);
inline const std::string UpperControlsPrintableCodes("\x1B\x36", 2);
// With --escp-table=pc866, after ESC @: ESC ( t 3 0 1 14 0 (table 1 is
// PC866) and ESC t 1 (use table 1).
inline const std::string Pc866TableCodes("\x1B(t\x03\x00\x01\x0E\x00\x1B"
                                         "t\x01",
                                         11);
inline const std::string EndOfSideCodes("\x12\x0C", 2);
inline const std::string LineEnd("\r\n", 2);
// ESC - 1 and ESC - 0 around an underlined running head. They count as
// characters of its line: a long head can lose its closing code to the cut.
inline const std::string UnderlineOn("\x1B\x2D\x01", 3);
inline const std::string UnderlineOff("\x1B\x2D\x00", 3);
