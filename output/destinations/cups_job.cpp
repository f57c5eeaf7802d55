#include "output/destinations/cups_job.h"

#include "base/halt.h"
#include "base/shown_argument.h"
#include "document/loaded_text.h"
#include "output/destinations/destination.h"
#include "output/print_options.h"
#include "session/operator.h"

// A name IPP takes: UTF-8 without control characters, as messages show it.
std::string CupsJobTitle() {
    const std::string name = FileNameOf(Document.Path);
    return name.empty() ? std::string("pfbk") : ShownArgument(name);
}

CupsOptionList CupsJobOptions(const CupsQueueRec &found, bool pdf) {
    CupsOptionList list = found.saved;
    auto set = [&list](const std::string &name, const std::string &value) {
        for (auto &o : list)
            if (o.first == name) {
                o.second = value;
                return;
            }
        list.emplace_back(name, value);
    };
    const PrintOptionsRec &options = PrinterOptions();
    if (pdf) {
        // Said every time: a queue whose default is two-sided must not turn
        // a one-sided print over, nor a long-edge duplexer flip it wrong.
        const DuplexMode d = options.duplex;
        set("sides", d == DuplexMode::Short  ? "two-sided-short-edge"
                     : d == DuplexMode::Long ? "two-sided-long-edge"
                                             : "one-sided");
        set("media", PaperInUse(options) == PaperSize::Letter ? "Letter" : "A4");
    }
    for (const auto &[name, value] : options.cupsOptions)
        set(name, value);
    return list;
}

void ReportCups(const std::string &queue, const std::string &reason) {
    if (TerminatePending() != 0 || BreakPending()) return;
    const std::string shown = queue.empty() ? "по умолчанию" : ShownArgument(queue);
    TellOperator("очередь CUPS " + shown + ": " + reason);
}

void NoteCupsJob(const CupsQueueRec &found, int job) {
    PortShared.lastJob = job;
    PortShared.queue = found.name + (found.instance.empty() ? "" : "/" + found.instance);
}
