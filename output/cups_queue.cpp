#include "output/cups_queue.h"

#include <cups/cups.h>

namespace {

std::string LastReason() {
    const char *s = cupsLastErrorString();
    return s && *s ? s : "CUPS не отвечает";
}

int RawJob = 0; // the raw job being written, 0 for none

// libcups says a queue does not exist also when there is no scheduler to ask.
bool SchedulerAnswers() {
    http_t *h = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000,
                             nullptr);
    if (!h) return false;
    httpClose(h);
    return true;
}

} // namespace

bool CupsFindQueue(const std::string &queue, std::string &name, std::string &reason) {
    cups_dest_t *dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
    if (!dest) {
        if (!SchedulerAnswers())
            reason = std::string("планировщик CUPS не отвечает (") + cupsServer() + ")";
        else if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING || queue.empty())
            reason = queue.empty() ? "нет очереди печати по умолчанию" : "нет очереди " + queue;
        else
            reason = LastReason();
        return false;
    }
    name = dest->name;
    cupsFreeDests(1, dest);
    return true;
}

int CupsSubmitPdf(const std::string &queue, const std::string &path, const std::string &title,
                  bool twoSided, std::string &reason) {
    cups_option_t *options = nullptr;
    int count = 0;
    count = cupsAddOption("print-scaling", "none", count, &options);
    if (twoSided) count = cupsAddOption("sides", "two-sided-short-edge", count, &options);
    count = cupsAddOption("document-format", CUPS_FORMAT_PDF, count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(),
                                   count, options);
    cupsFreeOptions(count, options);
    if (job == 0) reason = LastReason();
    return job;
}

bool CupsStartRawJob(const std::string &queue, const std::string &title, std::string &reason) {
    RawJob = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (RawJob == 0) {
        reason = LastReason();
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), RawJob, title.c_str(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE) {
        reason = LastReason();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), RawJob, 0);
        RawJob = 0;
        return false;
    }
    return true;
}

bool CupsWriteRawJob(const char *data, std::size_t size, std::string &reason) {
    if (RawJob == 0) return false;
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, size) == HTTP_STATUS_CONTINUE) return true;
    reason = LastReason();
    return false;
}

bool CupsFinishRawJob(const std::string &queue, std::string &reason) {
    if (RawJob == 0) return true;
    RawJob = 0;
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) == IPP_STATUS_OK) return true;
    reason = LastReason();
    return false;
}

bool CupsQueues(std::vector<std::string> &names, std::string &defaultName, std::string &reason) {
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (n == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        reason = SchedulerAnswers()
                     ? LastReason()
                     : std::string("планировщик CUPS не отвечает (") + cupsServer() + ")";
        return false;
    }
    names.clear();
    defaultName.clear();
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) continue;
        names.push_back(dests[i].name);
        if (dests[i].is_default) defaultName = dests[i].name;
    }
    cupsFreeDests(n, dests);
    return true;
}
