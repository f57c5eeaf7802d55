// cups:QUEUE: the stream rendered into a PDF of the job's own and submitted
// to the queue as one job per print command, with the sides and the paper
// asked for. The job's file lives in the temp directory only while the
// command prints; it is removed when the job is sent, on every stop, and by
// the crash clean-up; one left by a run that was killed outright (its
// process id is in the name) is removed by the next job made there.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/crash_cleanup.h"
#include "base/reason_text.h"
#include "output/destinations/cups_job.h"
#include "output/destinations/destination.h"
#include "output/destinations/pdf_destination.h"

namespace {

struct CupsPdfState {
    std::string queue; // as given: QUEUE, QUEUE/INSTANCE, or "" for the default
    CupsQueueRec found;
    PdfPrinter *pdf = nullptr;
    std::string jobFile;
};

CupsPdfState Job;
// The job file's name where a crash's handler can reach it.
char JobFileAtCrash[4096];

void RemoveJobFileAtCrash() {
    if (JobFileAtCrash[0]) unlink(JobFileAtCrash);
}

void ForgetJobFile() {
    if (!Job.jobFile.empty()) unlink(Job.jobFile.c_str());
    Job.jobFile.clear();
    JobFileAtCrash[0] = '\0';
}

void Open(const ParsedDestination &d) {
    Job = CupsPdfState();
    Job.queue = d.target;
}

// Job files of runs that no longer live.
void RemoveLeftOverJobFiles(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind("pfbk-job-", 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// The first write of a print command finds the queue, so that a missing one
// is known before anything is made.
bool StartJob() {
    std::string reason;
    if (!CupsFindQueue(Job.queue, Job.found, reason)) {
        ReportCups(Job.queue, reason);
        return false;
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    RemoveLeftOverJobFiles(dir);
    std::string file = dir + "/pfbk-job-" + std::to_string(getpid()) + "-XXXXXX.pdf";
    const int fd = mkstemps(file.data(), 4);
    if (fd < 0) {
        ReportCups(Job.queue, "нет места для задания: " + ReasonText(errno));
        return false;
    }
    // The name only shows that the directory takes files: the job's PDF
    // never has a name, so a kill -9 leaves nothing of it behind.
    close(fd);
    unlink(file.c_str());
    Job.jobFile = file;
    if (file.size() < sizeof JobFileAtCrash) {
        std::memcpy(JobFileAtCrash, file.c_str(), file.size() + 1);
        AddCrashCleanup(RemoveJobFileAtCrash);
    }
    Job.pdf = OpenPdfOf(file, true);
    if (!Job.pdf) ForgetJobFile();
    return Job.pdf != nullptr;
}

bool Write(std::string_view bytes, std::size_t &done) {
    if (!Job.pdf && !StartJob()) return false;
    if (!WritePdfBytes(Job.pdf, bytes.substr(done))) return false;
    done = bytes.size();
    return true;
}

// The print command's job goes to the queue: a PDF that holds at least one
// side.
bool EndCommand(bool) {
    bool ok = true;
    int fd = -1;
    if (Job.pdf) {
        fd = PdfPrinterCloseToFd(Job.pdf);
        ok = fd >= 0;
        Job.pdf = nullptr;
    }
    ForgetJobFile();
    // Sent by the name its descriptor keeps: the PDF never had another.
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
        std::string reason;
        const int job = CupsSubmitPdf(Job.found.name, "/proc/self/fd/" + std::to_string(fd),
                                      CupsJobTitle(), CupsJobOptions(Job.found, true), reason);
        ok = job != 0;
        if (ok)
            NoteCupsJob(Job.found, job);
        else
            ReportCups(Job.queue, reason);
    }
    if (fd >= 0) close(fd);
    return ok;
}

// A job half made is given up: the user ended the program, and a booklet cut
// short is paper wasted.
void Stop() {
    if (Job.pdf) PdfPrinterClose(Job.pdf);
    Job.pdf = nullptr;
    ForgetJobFile();
}

bool Close() {
    return EndCommand(false);
}

} // namespace

const DestinationRec CupsPdfDestination = {
    Open,          Write,          DestinationNo, DestinationYes, SideTakenAtOnce,
    EndCommand,    DestinationYes, Stop,          Close,          DestinationNothingToDo,
    DestinationNo, false,          false,         false,          false};
