#include "output/destinations/cups_job.h"

#include "base/halt.h"
#include "base/shown_argument.h"
#include "document/loaded_text.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "session/operator.h"

// A name IPP takes: UTF-8 without control characters, as messages show it.
std::string CupsJobTitle(const std::string &word) {
    const std::string name = FileNameOf(Document.Path);
    const std::string title = name.empty() ? std::string("pfbk") : ShownArgument(name);
    return word.empty() ? title : title + ", " + word;
}

std::string CupsOptionValue(const CupsOptionList &options, const std::string &name) {
    std::string value;
    for (const auto &o : options)
        if (o.first == name) value = o.second;
    return value;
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
    const PrintOptionsRec &options = PortShared.options;
    if (options.duplexGiven) set("sides", CupsSidesName(options.duplex));
    if (options.paperGiven) set("media", PaperName(options.paper));
    for (const auto &[name, value] : options.cupsOptions)
        set(name, value);
    if (pdf) {
        // Said every time: a queue whose default is two-sided must not turn
        // a one-sided print over, nor a long-edge duplexer flip it wrong.
        if (CupsOptionValue(list, "sides").empty()) set("sides", CupsSidesName(options.duplex));
        if (CupsOptionValue(list, "media").empty()) set("media", PaperName(PaperInUse(options)));
    }
    return list;
}

CupsJobSheet CupsSheetOf(const std::string &queue, const CupsOptionList &options) {
    const PrintOptionsRec &asked = PortShared.options;
    CupsJobSheet sheet;
    sheet.paper = PaperInUse(asked);
    sheet.duplex = asked.duplex;
    const std::string sides = CupsOptionValue(options, "sides");
    if (!sides.empty() && !DuplexFromCupsSides(sides, sheet.duplex))
        WarnCups(queue, "параметр sides=" + ShownArgument(sides) +
                            " программе не известен: обороты рисуются как для " +
                            CupsSidesName(sheet.duplex));
    if (sheet.duplex == DuplexMode::None)
        WarnCups(queue, "печать на одной стороне (sides=one-sided): обороты выйдут отдельными "
                        "листами; брошюра на одностороннем принтере - --duplex=manual");
    const std::string media = CupsOptionValue(options, "media");
    // media may list a tray or a type after the size, as lp takes it.
    const std::string size = media.substr(0, media.find(','));
    if (!size.empty() && !PaperFromName(size, sheet.paper))
        WarnCups(queue, "бумага media=" + ShownArgument(media) +
                            " программе не известна: листы рисуются на " + PaperName(sheet.paper));
    // A PPD's own duplex option is the driver's to read: the scheduler maps
    // sides onto it, but a value saved for it may turn the sheet otherwise.
    for (const char *ppd : {"Duplex", "EFDuplex", "KMDuplex", "JCLDuplex"})
        if (const std::string v = CupsOptionValue(options, ppd); !v.empty())
            WarnCups(queue, std::string("параметр драйвера ") + ppd + "=" + ShownArgument(v) +
                                " программе не понятен: обороты рисуются как для " +
                                CupsSidesName(sheet.duplex) + "; задайте --duplex= или sides=");
    return sheet;
}

namespace {

// What the queue said, named; nothing while a stop is ending the program.
std::string QueueSaid(const std::string &queue, const std::string &text) {
    if (TerminatePending() != 0 || BreakPending()) return std::string();
    const std::string shown = queue.empty() ? "по умолчанию" : ShownArgument(queue);
    return "очередь CUPS " + shown + ": " + text;
}

} // namespace

void WarnCups(const std::string &queue, const std::string &text) {
    if (const std::string said = QueueSaid(queue, text); !said.empty()) WarnOperator(said);
}

void ReportCups(const std::string &queue, const std::string &reason) {
    PortShared.reason = reason; // for the screen's error box
    if (const std::string said = QueueSaid(queue, reason); !said.empty()) TellOperator(said);
}

void NoteCupsJob(const CupsQueueRec &found, int job) {
    PortShared.lastJob = job;
    PortShared.jobs.push_back(job);
    PortShared.queue = found.name + (found.instance.empty() ? "" : "/" + found.instance);
}

bool CupsQueuePrints(const CupsQueueState &state, std::string &why) {
    if (!state.stopped && state.accepting) return true;
    why = state.stopped ? "очередь остановлена" : "очередь не принимает заданий";
    if (!state.message.empty()) why += ": " + ShownArgument(state.message);
    return false;
}
