/*
 * Turns the printer text into a record and a target, then gives the kinds of destination their
 * common writing and waiting. WriteToFd writes until a descriptor is full, waits in WaitForRoom
 * and resumes at done. That wait takes its limit from PortShared and asks WaitAbandoned between
 * slices. The one-line functions at the end fill slots in the kinds' records.
 */
#include "output/destinations/destination.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "base/halt.h"
#include "base/monotonic_clock.h"
#include "base/strings.h"
#include "base/write_all.h"

PortSharedRec PortShared;

namespace {

bool EndsWithPdf(const std::string &s) {
    // Without this, size() - 4 would wrap round and substr would throw.
    if (s.size() < 4) return false;
    return AsciiLowerCase(std::string_view(s).substr(s.size() - 4)) == ".pdf";
}

} // namespace

ParsedDestination ParseDestination(const std::string &dest) {
    ParsedDestination d;
    if (dest.empty()) {
        d.target = DefaultPrinter;
        return d;
    }
    if (dest.rfind("cups:", 0) == 0) {
        d.record = &CupsPdfDestination;
        d.target = dest.substr(5);
        // "cups:lp:raw" leaves "lp:raw" here; the last colon is at 2, so the target is cut to
        // "lp". Any other suffix stays in the queue's name.
        const std::size_t colon = d.target.rfind(':');
        if (colon != std::string::npos && d.target.substr(colon) == ":raw") {
            d.record = &CupsRawDestination;
            d.target.resize(colon);
        }
        return d;
    }
    if (dest[0] == '|') {
        d.record = &PipeDestination;
        d.target = dest.substr(1);
        return d;
    }
    // Tested last, so a queue or a command ending in .pdf keeps its own kind.
    d.record = EndsWithPdf(dest) ? &PdfDestination : &PathDestination;
    d.target = dest;
    return d;
}

bool WaitAbandoned() {
    if (TerminatePending() != 0 || BreakPending()) return true;
    return PortShared.abandonWait && PortShared.abandonWait();
}

void SleepMs(int ms) {
    struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

namespace {

// Waits until fd takes bytes again, in slices, so that the operator can give
// up (a key waiting) long before the printer counts as not ready.
bool WaitForRoom(int fd) {
    constexpr int SliceMs = 100;
    // Counted afresh at every call: the time-out limits one stall, not the whole write.
    const long long end = MonotonicMs() + PortShared.timeoutMs;
    for (long long now = MonotonicMs(); now < end; now = MonotonicMs()) {
        struct pollfd p = {fd, POLLOUT, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(SliceMs, end - now)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
        // Also reached when a signal cuts poll short, so a pending stop ends the wait without
        // another slice.
        if (WaitAbandoned()) return false;
    }
    errno = ETIMEDOUT;
    return false;
}

} // namespace

bool WriteToFd(int fd, bool nonBlocking, std::string_view bytes, std::size_t &done) {
    const auto put = [fd](const void *p, std::size_t count) { return write(fd, p, count); };
    while (!WriteAllThrough(put, bytes.data(), bytes.size(), done)) {
        if (!nonBlocking || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        if (!WaitForRoom(fd)) return false; // no room for too long, or the operator gave up
        // room, or an error the next write reports
    }
    return true;
}

std::string FileNameOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    // A path ending in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool DestinationYes() {
    return true;
}

bool DestinationNo() {
    return false;
}

SideFate SideTakenAtOnce() {
    return SideFate::Taken;
}

void DestinationNothingToDo() {}
