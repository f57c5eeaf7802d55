#include "output/cups_queue.h"

#include <cups/cups.h>
#include <time.h>

#include "ui/dynamic_library.h"
#include "ui/halt.h"

namespace {

// libcups and what it brings (TLS, Kerberos, Avahi, D-Bus) are loaded only
// when a queue is used: every other start of the program, and every print to
// a file or a device, stays as quick as without them.
#define PFBK_CUPS_FUNCTIONS(X)                                                                     \
    X(cupsLastErrorString)                                                                         \
    X(cupsLastError)                                                                               \
    X(cupsGetNamedDest)                                                                            \
    X(cupsFreeDests)                                                                               \
    X(cupsDoRequest)                                                                               \
    X(ippNewRequest)                                                                               \
    X(ippAddString)                                                                                \
    X(ippFindAttribute)                                                                            \
    X(ippGetString)                                                                                \
    X(ippDelete)                                                                                   \
    X(httpAssembleURIf)                                                                            \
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
    X(httpSetTimeout)                                                                              \
    X(cupsServer)                                                                                  \
    X(ippPort)                                                                                     \
    X(cupsEncryption)

struct CupsLibrary {
    PFBK_DYNAMIC_FUNCTIONS(PFBK_CUPS_FUNCTIONS)
};

CupsLibrary Cups;
DynamicLibrary CupsFile{"libcups.so.2", "CUPS", 0, {}};
#define PFBK_CUPS_SYMBOL(name) PFBK_DYNAMIC_SYMBOL(Cups, name)
const DynamicSymbol CupsSymbols[] = {PFBK_CUPS_FUNCTIONS(PFBK_CUPS_SYMBOL)};
#undef PFBK_CUPS_SYMBOL

// Whether libcups is there; reason says why not when it is not.
bool CupsLoaded(std::string &reason) {
    if (DynamicLibraryLoad(CupsFile, CupsSymbols)) return true;
    reason = CupsFile.reason;
    return false;
}

std::string LastReason() {
    const char *s = Cups.cupsLastErrorString();
    return s && *s ? s : "CUPS не отвечает";
}

int RawJob = 0;            // the raw job being written, 0 for none
http_t *RawConn = nullptr; // and its connection

std::string NotAnswering() {
    return std::string("планировщик CUPS не отвечает (") + Cups.cupsServer() + ")";
}

// A scheduler that takes the connection but gives no answer (stopped, stuck)
// counts as a printer that is not ready after this long, as a pipe's command
// does; and a stop the user asked for (a signal, Ctrl-Break) ends the wait
// at once, so the program ends within a second.
constexpr double WaitSliceSeconds = 0.25;
constexpr double WaitLimitSeconds = 30;
double WaitStart = 0;
bool WaitGivenUp = false;

double Now() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int KeepWaiting(http_t *, void *) {
    WaitGivenUp = TerminatePending() != 0 || BreakPending() || Now() - WaitStart > WaitLimitSeconds;
    return WaitGivenUp ? 0 : 1;
}

// A connection of its own for each call (for a raw job, from its start to
// its end), so that its waits can be given up. Null when the scheduler
// cannot be reached; reason says so.
http_t *Connect(std::string &reason) {
    http_t *h = Cups.httpConnect2(Cups.cupsServer(), Cups.ippPort(), nullptr, AF_UNSPEC,
                                  Cups.cupsEncryption(), 1, 5000, nullptr);
    if (!h) {
        reason = NotAnswering();
        return nullptr;
    }
    WaitStart = Now();
    WaitGivenUp = false;
    Cups.httpSetTimeout(h, WaitSliceSeconds, KeepWaiting, nullptr);
    return h;
}

// Why the last call failed: the wait given up, or the scheduler's words.
std::string FailureReason() {
    if (!WaitGivenUp) return LastReason();
    if (TerminatePending() != 0 || BreakPending()) return "печать прервана";
    return NotAnswering();
}

// The queue's name as the scheduler has it, asked on h alone (libcups's own
// look-up falls back to a connection of its own, whose waits cannot be given
// up); empty when the scheduler has no such queue.
std::string NameOnScheduler(http_t *h, const std::string &queue) {
    char uri[1024];
    Cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          Cups.ippPort(), "/printers/%s", queue.c_str());
    ipp_t *request = Cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    Cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-name");
    ipp_t *response = Cups.cupsDoRequest(h, request, "/");
    std::string name;
    if (response && Cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        ipp_attribute_t *a = Cups.ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
        const char *n = a ? Cups.ippGetString(a, 0, nullptr) : nullptr;
        name = n && *n ? n : queue;
    }
    if (response) Cups.ippDelete(response);
    return name;
}

} // namespace

bool CupsFindQueue(const std::string &queue, std::string &name, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    http_t *h = Connect(reason);
    if (!h) return false;
    std::string wanted = queue;
    if (wanted.empty()) {
        // The user's default (lpoptions, LPDEST, PRINTER) before the
        // scheduler's, as lp takes it.
        if (cups_dest_t *d = Cups.cupsGetNamedDest(h, nullptr, nullptr)) {
            wanted = d->name;
            Cups.cupsFreeDests(1, d);
        }
    }
    name = wanted.empty() || WaitGivenUp ? std::string() : NameOnScheduler(h, wanted);
    Cups.httpClose(h);
    if (!name.empty()) return true;
    if (WaitGivenUp)
        reason = FailureReason();
    else if (Cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND || wanted.empty())
        reason = queue.empty() ? "нет очереди печати по умолчанию" : "нет очереди " + queue;
    else
        reason = LastReason();
    return false;
}

int CupsSubmitPdf(const std::string &queue, const std::string &path, const std::string &title,
                  bool twoSided, std::string &reason) {
    if (!CupsLoaded(reason)) return 0;
    http_t *h = Connect(reason);
    if (!h) return 0;
    cups_option_t *options = nullptr;
    int count = 0;
    count = Cups.cupsAddOption("print-scaling", "none", count, &options);
    if (twoSided) count = Cups.cupsAddOption("sides", "two-sided-short-edge", count, &options);
    count = Cups.cupsAddOption("document-format", CUPS_FORMAT_PDF, count, &options);
    const int job =
        Cups.cupsPrintFile2(h, queue.c_str(), path.c_str(), title.c_str(), count, options);
    Cups.cupsFreeOptions(count, options);
    if (job == 0) reason = FailureReason();
    Cups.httpClose(h);
    return job;
}

bool CupsStartRawJob(const std::string &queue, const std::string &title, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    CupsCancelRawJob(queue);
    RawConn = Connect(reason);
    if (!RawConn) return false;
    RawJob = Cups.cupsCreateJob(RawConn, queue.c_str(), title.c_str(), 0, nullptr);
    if (RawJob == 0) {
        reason = FailureReason();
        Cups.httpClose(RawConn);
        RawConn = nullptr;
        return false;
    }
    if (Cups.cupsStartDocument(RawConn, queue.c_str(), RawJob, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        reason = FailureReason();
        CupsCancelRawJob(queue);
        return false;
    }
    return true;
}

bool CupsWriteRawJob(const char *data, std::size_t size, std::string &reason) {
    if (RawJob == 0) return false;
    WaitStart = Now();
    if (Cups.cupsWriteRequestData(RawConn, data, size) == HTTP_STATUS_CONTINUE) return true;
    reason = FailureReason();
    return false;
}

bool CupsFinishRawJob(const std::string &queue, std::string &reason) {
    if (RawJob == 0) return true;
    WaitStart = Now();
    const bool ok = Cups.cupsFinishDocument(RawConn, queue.c_str()) == IPP_STATUS_OK;
    if (!ok) reason = FailureReason();
    RawJob = 0;
    Cups.httpClose(RawConn);
    RawConn = nullptr;
    return ok;
}

void CupsCancelRawJob(const std::string &queue) {
    if (RawJob != 0 && RawConn) {
        // A new request on a connection that is half-way through a document
        // would wait for it: the job is cancelled on a fresh connection,
        // unless a stop is pending, when the scheduler drops what it got
        // once the connection closes.
        Cups.httpClose(RawConn);
        RawConn = nullptr;
        std::string reason;
        if (TerminatePending() == 0 && !BreakPending()) {
            if (http_t *h = Connect(reason)) {
                Cups.cupsCancelJob2(h, queue.c_str(), RawJob, 0);
                Cups.httpClose(h);
            }
        }
    }
    if (RawConn) Cups.httpClose(RawConn);
    RawConn = nullptr;
    RawJob = 0;
}

bool CupsQueues(std::vector<std::string> &names, std::string &defaultName, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    http_t *h = Connect(reason);
    if (!h) return false;
    cups_dest_t *dests = nullptr;
    const int n = Cups.cupsGetDests2(h, &dests);
    Cups.httpClose(h);
    if (n == 0 && Cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        reason = FailureReason();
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
