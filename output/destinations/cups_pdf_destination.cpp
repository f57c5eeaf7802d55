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
#include "base/process_gone.h"
#include "base/reason_text.h"
#include "base/shown_argument.h"
#include "output/destinations/cups_job.h"
#include "output/destinations/destination.h"
#include "output/destinations/pdf_destination.h"

namespace {

struct CupsPdfState {
    std::string queue; // as given: QUEUE, QUEUE/INSTANCE, or "" for the default
    CupsQueueRec found;
    CupsOptionList options; // the job's, as lp would give them
    PdfPrinter *pdf = nullptr;
    std::string jobFile;
    unsigned long withoutFontBefore = 0; // in the jobs sent before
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
        if (pid > 0 && pid != getpid() && ProcessIsGone(static_cast<pid_t>(pid)))
            unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// The first write of a print command finds the queue, so that a missing one,
// one that is stopped or refuses jobs, or a raw one, which would print the
// PDF's bytes as text, is known before anything is made.
bool StartJob() {
    std::string reason;
    CupsQueueState state;
    if (!CupsFindQueue(Job.queue, Job.found, reason) ||
        !CupsQueueStateOf(Job.found.name, state, reason)) {
        ReportCups(Job.queue, reason);
        return false;
    }
    if (!CupsQueuePrints(state, reason)) {
        ReportCups(Job.queue, reason);
        return false;
    }
    if (state.makeAndModel.empty()) {
        const std::string raw = "cups:" + Job.found.name +
                                (Job.found.instance.empty() ? "" : "/" + Job.found.instance) +
                                ":raw";
        ReportCups(Job.queue, "очередь без драйвера (raw) печатает байты как есть, PDF ей не "
                              "годится: для матричного принтера задайте --printer=" +
                                  ShownArgument(raw));
        return false;
    }
    Job.options = CupsJobOptions(Job.found, true);
    const CupsJobSheet sheet = CupsSheetOf(Job.queue, Job.options);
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
    Job.pdf = OpenPdfForJob(file, sheet.paper, sheet.duplex);
    if (!Job.pdf) ForgetJobFile();
    return Job.pdf != nullptr;
}

bool WriteSide(const SheetSide &side) {
    if (!Job.pdf && !StartJob()) return false;
    return WritePdfSide(Job.pdf, side);
}

unsigned long WithoutFont() {
    return Job.withoutFontBefore + PdfPrinterCharactersWithoutFont(Job.pdf);
}

// The print command's job goes to the queue: a PDF that holds at least one
// side.
bool EndCommand(bool) {
    bool ok = true;
    int fd = -1;
    if (Job.pdf) {
        Job.withoutFontBefore = WithoutFont();
        fd = PdfPrinterCloseToFd(Job.pdf);
        ok = fd >= 0;
        Job.pdf = nullptr;
    }
    ForgetJobFile();
    // Read through its descriptor (which writes only): the PDF never had a
    // name.
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
        std::string reason;
        const int in = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
        CupsOptionList options = Job.options;
        const bool held = PortShared.jobHeld;
        if (held) options.emplace_back("job-hold-until", "indefinite");
        const int job = in < 0 ? 0
                               : CupsSubmitPdf(Job.found.name, in, CupsJobTitle(PortShared.jobWord),
                                               options, reason);
        if (in < 0) reason = "не могу прочесть задание: " + ReasonText(errno);
        if (in >= 0) close(in);
        ok = job != 0;
        if (ok)
            NoteCupsJob(Job.found, job);
        else
            ReportCups(Job.queue, reason);
        if (ok && held) {
            // Nobody is there to turn the stack: the job waits for whoever
            // does, and is told with the commands that release or drop it.
            const std::string id = Job.found.name + "-" + std::to_string(job);
            WarnCups(Job.queue, "задание " + std::to_string(job) + " (" + PortShared.jobWord +
                                    ") задержано, пока стопка не перевёрнута и не вложена "
                                    "снова; напечатать его: lp -i " +
                                    id + " -H resume; снять: cancel " + id);
        }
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
    Open,          RefusePdfBytes, DestinationNo, DestinationYes, SideTakenAtOnce,
    EndCommand,    DestinationYes, Stop,          Close,          DestinationNothingToDo,
    DestinationNo, false,          false,         false,          true,
    WriteSide,     WithoutFont};
