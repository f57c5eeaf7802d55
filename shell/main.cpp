// pfbk: prints plain CP866 texts as booklets on an Epson ESC/P printer.
#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/ending_signals.h"
#include "base/halt.h"
#include "base/reason_text.h"
#include "base/standard_streams.h"
#include "document/loader.h"
#include "output/escp/escp_composer.h"
#include "output/job/print_options.h"
#include "output/printer_port.h"
#include "shell/batch_print.h"
#include "shell/command_line.h"
#include "shell/list_printers.h"
#include "shell/startup.h"
#include "ui/graphics/presenter.h"
#include "ui/terminal/terminal_backend.h"

int main(int argc, char **argv) {
    // Before anything is opened: no file of ours may become standard error.
    if (!OpenStandardStreams()) {
        static const char why[] = "pfbk: не могу открыть /dev/null вместо закрытого потока\n";
        [[maybe_unused]] const ssize_t said = write(STDERR_FILENO, why, sizeof why - 1);
        return 1;
    }
    IgnoreWriteSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine cl = ParseCommandLine(args);
    const RunOptions &run = cl.run; // the run's options, handed to every part that reads them
    if (run.help || run.version) {
        if (run.help)
            std::fputs(UsageText().c_str(), stdout);
        else
            std::printf("pfbk %s\n", ProgramVersion);
        // A full disk or a closed pipe behind the answer is no success.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "pfbk: ошибка записи в стандартный вывод (%s)\n",
                         ReasonText(errno).c_str());
            return 1;
        }
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "pfbk: %s\n%s\n", cl.error.c_str(), UsageLine().c_str());
        return 2;
    }
    if (run.listPrinters) return ListPrinters();
    UseLoadOptions(&run.load);
    UsePreviewWay(&run.preview);
    UseEscpSetup(&run.escp);
    // Both ways to run go through one start-up: the screen with its
    // operator, or --print with the operator that answers every prompt.
    BatchRequest batch;
    if (run.printGiven) {
        if (!StartBatchPrint(run, batch)) return BatchBadCommandLine;
    } else {
        if (!UseTerminalBackend()) return 1;
        PrinterOpenAtStartUp(run.printer, run.printing);
    }
    InitProgram();
    StartUp(run);
    // Printed with the print choices saved from the screen taken in.
    if (run.printGiven) Halt(PrintEachText(RunWithPrintChoices(), batch));
    RunMainLoop();
    ShutDown();
    Halt(0);
}
