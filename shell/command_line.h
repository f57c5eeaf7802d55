// The command line: pfbk [--printer=DEST] [--print=WHAT] [--encoding=NAME]
// [--escp=MODEL] [--duplex=SIDES] [--] [FILE], --list-printers, --help,
// --version. Options stand anywhere; "--" ends them.
#pragma once
#include <string>
#include <vector>

#include "document/text_encoding.h"
#include "output/printer_port.h"

struct CommandLine {
    std::string printer = DefaultPrinter;
    std::string print; // empty: the interactive program
    bool printGiven = false;
    TextEncoding encoding = TextEncoding::Auto; // --encoding=
    std::string file;                           // the first argument that is not an option
    bool hasFile = false;
    PrinterModel escp = PrinterModel::Plain;
    bool duplex = true; // --duplex=short (the default) or none
    bool listPrinters = false;
    bool help = false;
    bool version = false;
    std::string error; // a bad command line, in the program's words
};

CommandLine ParseCommandLine(const std::vector<std::string> &args);
std::string UsageText();
std::string UsageLine();
extern const char *const ProgramVersion;
