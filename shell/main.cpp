// pfbk: prints plain CP866 texts as booklets on an Epson ESC/P printer.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/startup.h"
#include "ui/halt.h"

#if __has_include("ui/terminal/terminal_backend.h")
#include "ui/terminal/terminal_backend.h"
#define PFBK_HAVE_TERMINAL 1
#endif
#if __has_include("shell/batch_print.h")
#include "shell/batch_print.h"
#define PFBK_HAVE_BATCH 1
#endif
#if __has_include("output/printer_port.h")
#include "output/printer_port.h"
#define PFBK_HAVE_PRINTER 1
#endif

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cl = ParseCommandLine(args);
    if (cl.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("pfbk %s\n", ProgramVersion);
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "pfbk: %s\n%s\n", cl.error.c_str(), UsageLine().c_str());
        return 2;
    }
#ifdef PFBK_HAVE_BATCH
    if (cl.printGiven) return RunBatchPrint(cl);
#endif
#ifdef PFBK_HAVE_TERMINAL
    if (!UseTerminalBackend()) return 1;
#endif
#ifdef PFBK_HAVE_PRINTER
    PrinterOpenAtStartUp(cl.printer);
#endif
    InitProgram();
    StartUp(cl);
    RunMainLoop();
    ShutDown();
    Halt(0);
}
