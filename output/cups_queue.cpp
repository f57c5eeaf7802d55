#include "output/cups_queue.h"

#include <cups/cups.h>
#include <dlfcn.h>

namespace {

// libcups and what it brings (TLS, Kerberos, Avahi, D-Bus) are loaded only
// when a queue is used: every other start of the program, and every print to
// a file or a device, stays as quick as without them.
#define PFBK_CUPS_FUNCTIONS(X)                                                                     \
    X(cupsLastErrorString)                                                                         \
    X(cupsLastError)                                                                               \
    X(cupsGetNamedDest)                                                                            \
    X(cupsFreeDests)                                                                               \
    X(cupsAddOption)                                                                               \
    X(cupsPrintFile2)                                                                              \
    X(cupsFreeOptions)                                                                             \
    X(cupsCreateJob)                                                                               \
    X(cupsStartDocument)                                                                           \
    X(cupsCancelJob2)                                                                              \
    X(cupsWriteRequestData)                                                                        \
    X(cupsFinishDocument)                                                                          \
    X(cupsGetDests2)                                                                               \
    X(httpConnect2)                                                                                \
    X(httpClose)                                                                                   \
    X(cupsServer)                                                                                  \
    X(ippPort)                                                                                     \
    X(cupsEncryption)

struct CupsLibrary {
#define PFBK_CUPS_POINTER(name) decltype(&::name) name;
    PFBK_CUPS_FUNCTIONS(PFBK_CUPS_POINTER)
#undef PFBK_CUPS_POINTER
};

CupsLibrary Cups;

// Whether libcups is there; reason says what is missing when it is not.
bool CupsLoaded(std::string &reason) {
    static int state = 0; // 0 not tried, 1 loaded, -1 missing
    if (state == 0) {
        void *h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        state = h ? 1 : -1;
#define PFBK_CUPS_LOOKUP(name)                                                                     \
    if (h && !(Cups.name = reinterpret_cast<decltype(&::name)>(dlsym(h, #name)))) state = -1;
        PFBK_CUPS_FUNCTIONS(PFBK_CUPS_LOOKUP)
#undef PFBK_CUPS_LOOKUP
    }
    if (state < 0) reason = "нет библиотеки CUPS (libcups.so.2)";
    return state > 0;
}

std::string LastReason() {
    const char *s = Cups.cupsLastErrorString();
    return s && *s ? s : "CUPS не отвечает";
}

int RawJob = 0; // the raw job being written, 0 for none

// libcups says a queue does not exist also when there is no scheduler to ask.
bool SchedulerAnswers() {
    http_t *h = Cups.httpConnect2(Cups.cupsServer(), Cups.ippPort(), nullptr, AF_UNSPEC,
                                  Cups.cupsEncryption(), 1, 5000, nullptr);
    if (!h) return false;
    Cups.httpClose(h);
    return true;
}

} // namespace

bool CupsFindQueue(const std::string &queue, std::string &name, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    cups_dest_t *dest =
        Cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
    if (!dest) {
        if (!SchedulerAnswers())
            reason = std::string("планировщик CUPS не отвечает (") + Cups.cupsServer() + ")";
        else if (Cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING || queue.empty())
            reason = queue.empty() ? "нет очереди печати по умолчанию" : "нет очереди " + queue;
        else
            reason = LastReason();
        return false;
    }
    name = dest->name;
    Cups.cupsFreeDests(1, dest);
    return true;
}

int CupsSubmitPdf(const std::string &queue, const std::string &path, const std::string &title,
                  bool twoSided, std::string &reason) {
    if (!CupsLoaded(reason)) return 0;
    cups_option_t *options = nullptr;
    int count = 0;
    count = Cups.cupsAddOption("print-scaling", "none", count, &options);
    if (twoSided) count = Cups.cupsAddOption("sides", "two-sided-short-edge", count, &options);
    count = Cups.cupsAddOption("document-format", CUPS_FORMAT_PDF, count, &options);
    const int job = Cups.cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(),
                                        title.c_str(), count, options);
    Cups.cupsFreeOptions(count, options);
    if (job == 0) reason = LastReason();
    return job;
}

bool CupsStartRawJob(const std::string &queue, const std::string &title, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    RawJob = Cups.cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (RawJob == 0) {
        reason = LastReason();
        return false;
    }
    if (Cups.cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), RawJob, title.c_str(),
                               CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        reason = LastReason();
        Cups.cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), RawJob, 0);
        RawJob = 0;
        return false;
    }
    return true;
}

bool CupsWriteRawJob(const char *data, std::size_t size, std::string &reason) {
    if (RawJob == 0) return false;
    if (Cups.cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, size) == HTTP_STATUS_CONTINUE)
        return true;
    reason = LastReason();
    return false;
}

bool CupsFinishRawJob(const std::string &queue, std::string &reason) {
    if (RawJob == 0) return true;
    RawJob = 0;
    if (Cups.cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) == IPP_STATUS_OK) return true;
    reason = LastReason();
    return false;
}

bool CupsQueues(std::vector<std::string> &names, std::string &defaultName, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    cups_dest_t *dests = nullptr;
    const int n = Cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (n == 0 && Cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        reason = SchedulerAnswers()
                     ? LastReason()
                     : std::string("планировщик CUPS не отвечает (") + Cups.cupsServer() + ")";
        return false;
    }
    names.clear();
    defaultName.clear();
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) continue;
        names.push_back(dests[i].name);
        if (dests[i].is_default) defaultName = dests[i].name;
    }
    Cups.cupsFreeDests(n, dests);
    return true;
}
