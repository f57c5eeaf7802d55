/*
 * Asks CUPS for its queues and writes one line for each to standard output; the failure and
 * empty-list messages go to standard error, so piped output holds queue lines alone.
 */
#include "shell/list_printers.h"

#include <cstdio>

#include "base/shown_argument.h"

std::string QueueLine(const CupsQueueState &q, bool isDefault) {
    std::string line = "cups:" + ShownArgument(CupsDestName(q)) + "  ";
    line += q.makeAndModel.empty() ? "raw" : ShownArgument(q.makeAndModel);
    // Stopped is tested first: a queue with both flags set reads "остановлена", not "печатает".
    line += q.stopped ? "  остановлена" : q.printing ? "  печатает" : "  готова";
    if (!q.accepting) line += ", не принимает заданий";
    // The reason is news only where the queue does not print.
    if ((q.stopped || !q.accepting) && !q.message.empty()) line += ": " + ShownArgument(q.message);
    if (isDefault) line += "  (по умолчанию)";
    return line;
}

int ListPrinters() {
    std::vector<CupsQueueState> queues;
    std::string defaultName, reason;
    if (!CupsQueues(queues, defaultName, reason)) {
        std::fprintf(stderr, "pfbk: очереди CUPS не получены: %s\n", reason.c_str());
        return 3;
    }
    // No queues is not a failure: the loop then prints nothing and the status stays 0.
    if (queues.empty()) std::fputs("pfbk: очередей печати нет\n", stderr);
    for (const CupsQueueState &q : queues)
        std::printf("%s\n", QueueLine(q, CupsDestName(q) == defaultName).c_str());
    return 0;
}
