#include "shell/list_printers.h"

#include <cstdio>

#include "output/cups_queue.h"

int ListPrinters() {
    std::vector<std::string> names;
    std::string defaultName, reason;
    if (!CupsQueues(names, defaultName, reason)) {
        std::fprintf(stderr, "pfbk: очереди CUPS не получены: %s\n", reason.c_str());
        return 3;
    }
    if (names.empty()) std::fputs("pfbk: очередей печати нет\n", stderr);
    // The names as --printer=cups:QUEUE takes them.
    for (const std::string &n : names)
        std::printf("cups:%s%s\n", n.c_str(), n == defaultName ? "  (по умолчанию)" : "");
    return 0;
}
