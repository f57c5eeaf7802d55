// The command line: pfbk [OPTION]... [--] [FILE]..., --list-printers,
// --help, --version. Options stand anywhere; "--" ends them.
#pragma once
#include <string>
#include <vector>

#include "document/loaded_text.h"
#include "document/long_lines.h"
#include "document/text_encoding.h"
#include "output/print_options.h"
#include "output/printer_port.h"
#include "ui/graphics/preview_choice.h"

struct CommandLine {
    std::string printer = DefaultPrinter;
    bool printerGiven = false; // else the default destination is looked for
    std::string print;         // empty: the interactive program
    bool printGiven = false;
    TextEncoding encoding = TextEncoding::Auto;  // --encoding=
    LongLineRule longLines = LongLineRule::Wrap; // --long-lines=
    std::vector<std::string> files;              // every argument that is not an option
    std::string file;                            // the first of them
    bool hasFile = false;
    std::vector<LoadedText> texts; // the files named: DOS names and host paths
    PrinterModel escp = PrinterModel::Plain;
    PrintOptionsRec printOptions; // --paper=, --duplex=, --escp-table=, --cups-option=
    PreviewChoice preview = PreviewChoice::Auto; // --preview=
    bool listPrinters = false;
    bool help = false;
    bool version = false;
    std::string error;             // a bad command line, in the program's words
    std::vector<std::string> args; // as given, for the saved print choices to go before
};

CommandLine ParseCommandLine(const std::vector<std::string> &args);
std::string UsageText();
std::string UsageLine();
extern const char *const ProgramVersion;
