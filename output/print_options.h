// How the sheets are to be printed, as the command line asked: the paper,
// how the sheet is turned for its back side, the printer's character table
// and the options a CUPS job carries. Part of the run's options, handed to
// the port when it opens; the destinations and the PDF read them there.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/escp/printer_model.h"

enum class PaperSize : std::uint8_t { A4, Letter };
// Short: both sides, turned on the short edge (a booklet's own way); Long:
// both sides, turned on the long edge, so every back side is drawn turned
// 180°; None: one side only.
enum class DuplexMode : std::uint8_t { Short, Long, None };

struct PrintOptionsRec {
    PrinterModel model = PrinterModel::Plain; // --escp=
    PaperSize paper = PaperSize::A4;
    bool paperGiven = false; // --paper= named it; else the system's paper setting
    DuplexMode duplex = DuplexMode::Short;
    EscpTable table = EscpTable::Panel;
    // --cups-option=NAME=VALUE, in the order given, as lp -o takes them.
    std::vector<std::pair<std::string, std::string>> cupsOptions;
};

// The sheet the booklet is printed on: the one --paper= named; else the
// system's paper setting as Debian's programs read it (PAPERSIZE, then the
// file PAPERCONF names or /etc/papersize); else A4.
PaperSize PaperInUse(const PrintOptionsRec &options);
// a4 or letter, in any case; false for any other name.
bool PaperFromName(std::string_view name, PaperSize &paper);
