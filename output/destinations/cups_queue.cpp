#include "output/destinations/cups_queue.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cups/cups.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/dynamic_library.h"
#include "base/halt.h"
#include "base/monotonic_clock.h"
#include "base/shown_argument.h"
#include "output/destinations/destination.h"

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
    X(cupsEncryption)                                                                              \
    X(ippAddInteger)                                                                               \
    X(ippAddStrings)                                                                               \
    X(ippGetInteger)                                                                               \
    X(ippGetBoolean)                                                                               \
    X(httpGetFd)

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

// The scheduler's refusals in the program's words: libcups gives them in
// English, and the user reads Russian. A status without a text of ours keeps
// the scheduler's.
std::string LastReason() {
    switch (Cups.cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return "очередь не принимает заданий";
    case IPP_STATUS_ERROR_NOT_FOUND:
        return "нет такой очереди или задания";
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return "планировщик не разрешает печать в эту очередь";
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return "очередь не принимает документы такого вида";
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return "планировщик CUPS занят";
    default:
        break;
    }
    const char *s = Cups.cupsLastErrorString();
    return s && *s ? s : "CUPS не отвечает";
}

int RawJob = 0;            // the raw job being written, 0 for none
http_t *RawConn = nullptr; // and its connection

// The socket of the call under way, which a stop shuts from its signal
// handler: libcups waits a second for a first answer without asking the
// wait's callback, and a stop must not wait that long.
volatile std::sig_atomic_t WaitFd = -1;

void WakeTheWait() {
    const int fd = WaitFd;
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void Close(http_t *&h) {
    if (h) Cups.httpClose(h);
    h = nullptr;
    WaitFd = RawConn ? Cups.httpGetFd(RawConn) : -1;
}

std::string NotAnswering() {
    return std::string("планировщик CUPS не отвечает (") + Cups.cupsServer() + ")";
}

// A scheduler that takes the connection but gives no answer (stopped, stuck)
// counts as a printer that is not ready after this long, as a pipe's command
// does; and a stop the user asked for (a signal, Ctrl-Break) ends the wait
// at once, so the program ends within a second.
constexpr double WaitSliceSeconds = 0.1;
constexpr long long WaitLimitMs = 30000;
long long WaitStart = 0;
long long WaitLimit = WaitLimitMs;
bool WaitGivenUp = false;

int KeepWaiting(http_t *, void *) {
    WaitGivenUp = WaitAbandoned() || MonotonicMs() - WaitStart > WaitLimit;
    return WaitGivenUp ? 0 : 1;
}

// A connection of its own for each call (for a raw job, from its start to
// its end), so that its waits can be given up. Null when the scheduler
// cannot be reached; reason says so.
http_t *Connect(std::string &reason) {
    // A stop already asked for is not kept waiting by a new call.
    if (TerminatePending() != 0 || BreakPending()) {
        WaitGivenUp = true;
        reason = "печать прервана";
        return nullptr;
    }
    http_t *h = Cups.httpConnect2(Cups.cupsServer(), Cups.ippPort(), nullptr, AF_UNSPEC,
                                  Cups.cupsEncryption(), 1, 5000, nullptr);
    if (!h) {
        reason = NotAnswering();
        return nullptr;
    }
    WaitStart = MonotonicMs();
    WaitLimit = WaitLimitMs;
    WaitGivenUp = false;
    WaitFd = Cups.httpGetFd(h);
    SetStopWake(WakeTheWait);
    Cups.httpSetTimeout(h, WaitSliceSeconds, KeepWaiting, nullptr);
    return h;
}

// Why the last call failed: the wait given up, or the scheduler's words.
std::string FailureReason() {
    if (!WaitGivenUp) return LastReason();
    if (MonotonicMs() - WaitStart <= WaitLimit) return "печать прервана";
    return NotAnswering();
}

std::string PrinterUri(const std::string &queue) {
    char uri[1024];
    Cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          Cups.ippPort(), "/printers/%s", queue.c_str());
    return uri;
}

std::string StringOf(ipp_t *response, const char *name, ipp_tag_t tag) {
    ipp_attribute_t *a = Cups.ippFindAttribute(response, name, tag);
    const char *s = a ? Cups.ippGetString(a, 0, nullptr) : nullptr;
    return s ? s : "";
}

// The queue's state as the scheduler has it, asked on h alone (libcups's own
// look-up falls back to a connection of its own, whose waits cannot be given
// up); false when the scheduler has no such queue or gave no answer.
bool StateOnScheduler(http_t *h, const std::string &queue, CupsQueueState &state) {
    static const char *const wanted[] = {"printer-name", "printer-state", "printer-state-message",
                                         "printer-is-accepting-jobs", "printer-make-and-model"};
    ipp_t *request = Cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    Cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      PrinterUri(queue).c_str());
    Cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       sizeof wanted / sizeof *wanted, nullptr, wanted);
    ipp_t *response = Cups.cupsDoRequest(h, request, "/");
    const bool found = response && Cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    if (found) {
        state = CupsQueueState();
        state.name = StringOf(response, "printer-name", IPP_TAG_NAME);
        if (state.name.empty()) state.name = queue;
        state.makeAndModel = StringOf(response, "printer-make-and-model", IPP_TAG_TEXT);
        // A queue made without a driver says so in these words.
        if (state.makeAndModel == "Local Raw Printer") state.makeAndModel.clear();
        state.message = StringOf(response, "printer-state-message", IPP_TAG_TEXT);
        // The words the scheduler puts there when it was given no reason
        // say no more than the state itself, and in English.
        if (state.message == "Paused" || state.message == "Rejecting Jobs") state.message.clear();
        if (ipp_attribute_t *a = Cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
            state.stopped = Cups.ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
            state.printing = Cups.ippGetInteger(a, 0) == IPP_PSTATE_PROCESSING;
        }
        if (ipp_attribute_t *a =
                Cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            state.accepting = Cups.ippGetBoolean(a, 0) != 0;
    }
    if (response) Cups.ippDelete(response);
    return found;
}

// The user's default queue (PRINTER, LPDEST, lpoptions, then the
// scheduler's), with its instance: "" for none.
std::string DefaultOn(http_t *h) {
    std::string name;
    if (cups_dest_t *d = Cups.cupsGetNamedDest(h, nullptr, nullptr)) {
        name = d->name;
        if (d->instance) name += std::string("/") + d->instance;
        Cups.cupsFreeDests(1, d);
    }
    return name;
}

// The queue the environment names as the user's default, as libcups reads
// it (LPDEST, then PRINTER unless it is the old "lp"), and where it came from.
const char *NamedDefaultVariable() {
    const char *lpdest = std::getenv("LPDEST");
    if (lpdest && *lpdest) return "LPDEST";
    const char *printer = std::getenv("PRINTER");
    if (printer && *printer && std::string(printer) != "lp") return "PRINTER";
    return "";
}

std::string NamedDefault() {
    const char *var = NamedDefaultVariable();
    const char *value = *var ? std::getenv(var) : nullptr;
    return value ? value : "";
}

// IPP carries no name or value longer than this: libcups fails to write
// the request, with a reason that is no reason (a leftover errno).
constexpr std::size_t IppMaxLength = 32767;

// Whether every option can be sent; the reason, naming the option, if not.
bool OptionsFit(const CupsOptionList &list, std::string &reason) {
    for (const auto &[name, value] : list) {
        if (name.size() > IppMaxLength) {
            reason = "имя параметра CUPS длиннее " + std::to_string(IppMaxLength) +
                     " байт: " + ShownArgument(name.substr(0, 40)) + "...";
            return false;
        }
        if (value.size() > IppMaxLength) {
            reason = "значение параметра CUPS " + ShownArgument(name) + " длиннее " +
                     std::to_string(IppMaxLength) + " байт (" + std::to_string(value.size()) +
                     "): столько CUPS не передаёт";
            return false;
        }
    }
    return true;
}

void AddOptions(const CupsOptionList &list, int &count, cups_option_t **options) {
    for (const auto &[name, value] : list)
        count = Cups.cupsAddOption(name.c_str(), value.c_str(), count, options);
}

} // namespace

bool CupsFindQueue(const std::string &queue, CupsQueueRec &found, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    http_t *h = Connect(reason);
    if (!h) return false;
    const std::string wanted = queue.empty() ? DefaultOn(h) : queue;
    const std::size_t slash = wanted.find('/');
    found = CupsQueueRec();
    found.instance = slash == std::string::npos ? "" : wanted.substr(slash + 1);
    CupsQueueState state;
    bool ok =
        !wanted.empty() && !WaitGivenUp && StateOnScheduler(h, wanted.substr(0, slash), state);
    if (ok) {
        found.name = state.name;
        // The options lpoptions saved for the queue or its instance, as lp
        // applies them; an instance nobody saved is no queue.
        cups_dest_t *d = Cups.cupsGetNamedDest(
            h, found.name.c_str(), found.instance.empty() ? nullptr : found.instance.c_str());
        ok = d != nullptr;
        if (d) {
            for (int i = 0; i < d->num_options; ++i)
                found.saved.emplace_back(d->options[i].name, d->options[i].value);
            Cups.cupsFreeDests(1, d);
        }
    }
    Close(h);
    if (ok) return true;
    if (WaitGivenUp)
        reason = FailureReason();
    else if (wanted.empty() && !NamedDefault().empty())
        reason =
            "нет очереди " + ShownArgument(NamedDefault()) + " (" + NamedDefaultVariable() + ")";
    else if (wanted.empty())
        reason = "нет очереди печати по умолчанию";
    else
        reason = "нет очереди " + ShownArgument(wanted);
    return false;
}

std::string CupsDestName(const CupsQueueState &q) {
    return q.instance.empty() ? q.name : q.name + "/" + q.instance;
}

std::string CupsDefaultNamedByEnvironment() {
    return NamedDefault();
}

std::string CupsDefaultQueue(int limitMs) {
    std::string reason;
    if (!CupsLoaded(reason)) return std::string();
    http_t *h = Connect(reason);
    if (!h) return std::string();
    WaitLimit = limitMs;
    std::string name = DefaultOn(h);
    CupsQueueState state;
    if (!name.empty() &&
        (WaitGivenUp || !StateOnScheduler(h, name.substr(0, name.find('/')), state)))
        name.clear();
    Close(h);
    return name;
}

bool CupsQueueStateOf(const std::string &name, CupsQueueState &state, std::string &reason) {
    if (!CupsLoaded(reason)) return false;
    http_t *h = Connect(reason);
    if (!h) return false;
    const bool ok = StateOnScheduler(h, name, state);
    if (!ok) reason = WaitGivenUp ? FailureReason() : "нет очереди " + ShownArgument(name);
    Close(h);
    return ok;
}

int CupsSubmitPdf(const std::string &queue, int fd, const std::string &title,
                  const CupsOptionList &list, std::string &reason) {
    if (!OptionsFit(list, reason) || !CupsLoaded(reason)) return 0;
    http_t *h = Connect(reason);
    if (!h) return 0;
    cups_option_t *options = nullptr;
    int count = 0;
    AddOptions(list, count, &options);
    int job = Cups.cupsCreateJob(h, queue.c_str(), title.c_str(), count, options);
    Cups.cupsFreeOptions(count, options);
    // The document is named after the text, as the job is: the scheduler
    // would otherwise name it after the file it was read from.
    bool ok = job != 0 && Cups.cupsStartDocument(h, queue.c_str(), job, title.c_str(),
                                                 CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    static char block[65536];
    for (off_t at = 0; ok;) {
        const ssize_t n = pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        at += n;
        WaitStart = MonotonicMs();
        ok = Cups.cupsWriteRequestData(h, block, static_cast<std::size_t>(n)) ==
             HTTP_STATUS_CONTINUE;
    }
    if (ok) {
        WaitStart = MonotonicMs();
        ok = Cups.cupsFinishDocument(h, queue.c_str()) == IPP_STATUS_OK;
    }
    if (!ok) {
        reason = FailureReason();
        // A job made without its whole document must not print half of it.
        if (job != 0) {
            Close(h);
            CupsCancelJob(queue, job);
        }
        job = 0;
    }
    Close(h);
    return job;
}

bool CupsCancelJob(const std::string &queue, int job) {
    std::string reason;
    if (job == 0 || !CupsLoaded(reason)) return false;
    // A stop already pending gives no new connection; the job is then named
    // by the caller instead.
    http_t *h = Connect(reason);
    if (!h) return false;
    const bool ok = Cups.cupsCancelJob2(h, queue.c_str(), job, 0) == IPP_STATUS_OK;
    Close(h);
    return ok;
}

bool CupsStartRawJob(const std::string &queue, const std::string &title, const CupsOptionList &list,
                     std::string &reason) {
    if (!OptionsFit(list, reason) || !CupsLoaded(reason)) return false;
    CupsCancelRawJob(queue);
    RawConn = Connect(reason);
    if (!RawConn) return false;
    cups_option_t *options = nullptr;
    int count = 0;
    AddOptions(list, count, &options);
    RawJob = Cups.cupsCreateJob(RawConn, queue.c_str(), title.c_str(), count, options);
    Cups.cupsFreeOptions(count, options);
    if (RawJob == 0) {
        reason = FailureReason();
        Close(RawConn);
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
    WaitStart = MonotonicMs();
    if (Cups.cupsWriteRequestData(RawConn, data, size) == HTTP_STATUS_CONTINUE) return true;
    reason = FailureReason();
    return false;
}

int CupsFinishRawJob(const std::string &queue, std::string &reason) {
    if (RawJob == 0) return 0;
    WaitStart = MonotonicMs();
    const int job = RawJob;
    const bool ok = Cups.cupsFinishDocument(RawConn, queue.c_str()) == IPP_STATUS_OK;
    if (!ok) reason = FailureReason();
    RawJob = 0;
    Close(RawConn);
    return ok ? job : 0;
}

void CupsCancelRawJob(const std::string &queue) {
    if (RawJob != 0 && RawConn) {
        // A new request on a connection that is half-way through a document
        // would wait for it: the job is cancelled on a fresh connection,
        // unless a stop is pending, when the scheduler drops what it got
        // once the connection closes.
        Close(RawConn);
        std::string reason;
        if (TerminatePending() == 0 && !BreakPending()) {
            if (http_t *h = Connect(reason)) {
                Cups.cupsCancelJob2(h, queue.c_str(), RawJob, 0);
                Close(h);
            }
        }
    }
    if (RawConn) Close(RawConn);
    RawJob = 0;
}

CupsJobFate CupsJobFateOf(const std::string &queue, int job, std::string &reason) {
    if (!CupsLoaded(reason)) return CupsJobFate::Failed;
    http_t *h = Connect(reason);
    if (!h) return CupsJobFate::Stopped;
    ipp_t *request = Cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    Cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      PrinterUri(queue).c_str());
    Cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    Cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "job-state");
    ipp_t *response = Cups.cupsDoRequest(h, request, "/");
    int state = 0;
    if (response && Cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
        if (ipp_attribute_t *a = Cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = Cups.ippGetInteger(a, 0);
    if (response) Cups.ippDelete(response);
    CupsJobFate fate = CupsJobFate::Waiting;
    CupsQueueState q;
    if (state == 0) {
        reason = WaitGivenUp ? FailureReason() : LastReason();
        fate = WaitGivenUp ? CupsJobFate::Stopped : CupsJobFate::Failed;
    } else if (state == IPP_JSTATE_COMPLETED) {
        fate = CupsJobFate::Completed;
    } else if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
        reason = "задание снято";
        fate = CupsJobFate::Failed;
    } else if (!StateOnScheduler(h, queue, q)) {
        reason = FailureReason();
        fate = CupsJobFate::Stopped;
    } else if (state == IPP_JSTATE_STOPPED || state == IPP_JSTATE_HELD || q.stopped) {
        // A queue stopped by hand or by its backend keeps the job; the
        // scheduler says why.
        reason = !q.message.empty()         ? q.message
                 : q.stopped                ? "очередь остановлена"
                 : state == IPP_JSTATE_HELD ? "задание задержано"
                                            : "задание остановлено";
        fate = CupsJobFate::Stopped;
    } else if (state == IPP_JSTATE_PROCESSING) {
        fate = CupsJobFate::Printing;
    }
    Close(h);
    return fate;
}

bool CupsQueues(std::vector<CupsQueueState> &queues, std::string &defaultName, std::string &reason,
                int limitMs) {
    if (!CupsLoaded(reason)) return false;
    http_t *h = Connect(reason);
    if (!h) return false;
    WaitLimit = limitMs;
    cups_dest_t *dests = nullptr;
    const int n = Cups.cupsGetDests2(h, &dests);
    bool ok = n > 0 || Cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    queues.clear();
    defaultName.clear();
    // An instance (lpoptions' QUEUE/INSTANCE) is listed after its queue with
    // the queue's state; the scheduler is asked once a queue.
    for (int i = 0; ok && i < n; ++i) {
        CupsQueueState q;
        if (!queues.empty() && queues.back().name == dests[i].name) {
            q = queues.back();
        } else if (!StateOnScheduler(h, dests[i].name, q)) {
            if (WaitGivenUp) ok = false;
            continue;
        }
        q.instance = dests[i].instance ? dests[i].instance : "";
        queues.push_back(q);
        if (dests[i].is_default) defaultName = CupsDestName(q);
    }
    std::stable_sort(queues.begin(), queues.end(),
                     [](const CupsQueueState &a, const CupsQueueState &b) {
                         return a.name != b.name ? a.name < b.name : a.instance < b.instance;
                     });
    if (n > 0) Cups.cupsFreeDests(n, dests);
    if (!ok) reason = FailureReason();
    Close(h);
    return ok;
}
