// cups:QUEUE:raw: the stream itself, as raw jobs of one sheet side each. A
// side counts as printed only once its job is completed, so that the
// operator turns the sheet after it has come out; a queue that is stopped or
// refuses jobs makes the side's first write fail, before anything is queued.
#include "base/monotonic_clock.h"
#include "output/destinations/cups_job.h"
#include "output/destinations/destination.h"

namespace {

struct CupsRawState {
    std::string queue; // as given
    CupsQueueRec found;
    bool jobOpen = false;
    int awaited = 0; // the job of the last side, until it has printed
    bool toldPrinting = false;
};

CupsRawState Raw;

constexpr int PollMs = 100;

void Open(const ParsedDestination &d) {
    Raw = CupsRawState();
    Raw.queue = d.target;
}

// The queue is found and asked whether it prints before a side's job is
// made: a stopped queue gets nothing more.
bool StartJob() {
    std::string reason;
    CupsQueueState state;
    if (!CupsFindQueue(Raw.queue, Raw.found, reason) ||
        !CupsQueueStateOf(Raw.found.name, state, reason)) {
        ReportCups(Raw.queue, reason);
        return false;
    }
    if (!CupsQueuePrints(state, reason)) {
        ReportCups(Raw.queue, reason);
        return false;
    }
    if (!CupsStartRawJob(Raw.found.name, CupsJobTitle(PortShared.jobWord),
                         CupsJobOptions(Raw.found, false), reason)) {
        ReportCups(Raw.queue, reason);
        return false;
    }
    Raw.jobOpen = true;
    return true;
}

bool Write(std::string_view bytes, std::size_t &done) {
    bytes = bytes.substr(done);
    if (!Raw.jobOpen && !StartJob()) return false;
    std::string reason;
    bool ok = CupsWriteRawJob(bytes.data(), bytes.size(), reason);
    // A side ends with its form feed: it is printed now, not at the end of
    // the whole print.
    if (ok && !bytes.empty() && bytes.back() == '\x0C') {
        Raw.jobOpen = false;
        const int job = CupsFinishRawJob(Raw.found.name, reason);
        ok = job != 0;
        if (ok) {
            NoteCupsJob(Raw.found, job);
            Raw.awaited = job;
            Raw.toldPrinting = false;
        }
    }
    if (!ok) {
        // A job cut off by a failed write is cancelled, not left open and
        // half made on the scheduler (after a failed finish there is none
        // left to cancel).
        CupsCancelRawJob(Raw.found.name);
        Raw.jobOpen = false;
        ReportCups(Raw.queue, reason);
        return false;
    }
    done += bytes.size();
    return true;
}

// Waits for the side's job to be completed, a tenth of a second at a time,
// saying Printing once after the first look so that the print window can
// tell the operator; a stopped queue or job is a printer that is not ready (the job
// stays queued and is waited for again after the operator's retry), a job
// cancelled on the scheduler is a side lost.
SideFate Fate() {
    if (Raw.awaited == 0) return SideFate::Taken;
    for (;;) {
        std::string reason;
        switch (CupsJobFateOf(Raw.found.name, Raw.awaited, reason)) {
        case CupsJobFate::Completed:
            Raw.awaited = 0;
            return SideFate::Taken;
        case CupsJobFate::Failed:
            Raw.awaited = 0;
            ReportCups(Raw.queue, reason);
            return SideFate::Lost;
        case CupsJobFate::Stopped:
            ReportCups(Raw.queue, reason);
            return SideFate::NotReady;
        case CupsJobFate::Waiting:
        case CupsJobFate::Printing:
            break;
        }
        if (WaitAbandoned()) return SideFate::Interrupted;
        if (!Raw.toldPrinting) {
            Raw.toldPrinting = true;
            return SideFate::Printing;
        }
        const long long end = MonotonicMs() + PollMs;
        for (long long now = MonotonicMs(); now < end; now = MonotonicMs()) {
            SleepMs(static_cast<int>(end - now < 20 ? end - now : 20));
            if (WaitAbandoned()) return SideFate::Interrupted;
        }
    }
}

// A side sent but not printed when the print ends (the queue stopped, the
// operator gave up) is cancelled: it must not come out unannounced once the
// queue goes on, long after the program has ended. One the scheduler will not
// cancel is named, with the command that drops it.
void DropAwaited() {
    const int job = Raw.awaited;
    Raw.awaited = 0;
    if (job == 0) return;
    std::string reason;
    if (CupsJobFateOf(Raw.found.name, job, reason) == CupsJobFate::Completed) return;
    const std::string id = Raw.found.name + "-" + std::to_string(job);
    if (CupsCancelJob(Raw.found.name, job))
        WarnCups(Raw.queue, "задание " + std::to_string(job) + " не напечатано и снято");
    else
        WarnCups(Raw.queue, "задание " + std::to_string(job) +
                                " не напечатано и осталось в очереди; снять его: cancel " + id);
}

// The rest of a side stopped half-way goes to the queue as it stands.
bool EndCommand(bool) {
    DropAwaited();
    if (!Raw.jobOpen) return true;
    Raw.jobOpen = false;
    std::string reason;
    const int job = CupsFinishRawJob(Raw.found.name, reason);
    if (job != 0) {
        NoteCupsJob(Raw.found, job);
        return true;
    }
    ReportCups(Raw.queue, reason);
    return false;
}

// A side half made is cancelled: a booklet cut short is paper wasted.
void Stop() {
    if (Raw.jobOpen) CupsCancelRawJob(Raw.found.name);
    Raw.jobOpen = false;
    DropAwaited();
}

bool Close() {
    return EndCommand(false);
}

} // namespace

const DestinationRec CupsRawDestination = {
    Open,          Write,          DestinationYes, DestinationYes, Fate,
    EndCommand,    DestinationYes, Stop,           Close,          DestinationNothingToDo,
    DestinationNo, false,          false,          true,           false};
