// The command line: pfbk [OPTION]... [--] [FILE]..., --list-printers,
// --help, --version. Options stand anywhere; "--" ends them. Every option is
// one row of the option table (command_line.cpp), which makes the parse, its
// messages and --help.
#pragma once
#include <string>
#include <vector>

#include "document/loaded_text.h"
#include "document/loader.h"
#include "output/escp/printer_model.h"
#include "output/job/print_options.h"
#include "ui/graphics/presenter_choice.h"

// What the run was asked for, made once in main from the command line and
// handed on: its load options to the loader, its print options to the port,
// its preview way to the presenters, the whole record to start-up.
struct RunOptions {
    std::string printer; // --printer=; empty: the default destination is looked for
    std::string print;   // --print=WHAT, as given: printed without the screen
    bool printGiven = false;
    LoadOptions load; // --encoding=, --long-lines=, --strip-ansi
    // --paper=, --duplex=, --cups-option=, --booklet-pages=, --creep=,
    // --marks, --font=
    PrintOptionsRec printing;
    EscpSetupRec escp;                     // --escp=, --escp-table=
    PreviewWay preview = PreviewWay::Auto; // --preview=
    bool listPrinters = false;
    bool help = false;
    bool version = false;
    // Every argument that is not an option, as a text to load: its DOS name
    // and host path. The screen loads the first.
    std::vector<LoadedText> texts;
    // The flags of the options the command line gave ("--duplex="), which
    // count over the print choices saved from the screen.
    std::vector<std::string> given;
};

struct CommandLine {
    RunOptions run;
    std::string error; // a bad command line, in the program's words; the first one found
};

CommandLine ParseCommandLine(const std::vector<std::string> &args);
// One option argument ("--duplex=manual") taken into run as the command line
// takes it; the error in the program's words, or empty.
std::string TakeOptionArgument(RunOptions &run, const std::string &argument);
// Whether the command line gave the option of that flag ("--duplex=").
bool OptionGiven(const RunOptions &run, const std::string &flag);
std::string UsageText();
std::string UsageLine();
extern const char *const ProgramVersion;
