// A CUPS scheduler of the test's own: cupsd in the foreground with its
// configuration, spool, state and logs under a scratch directory, listening
// only on a socket there, and a queue whose device is a small backend that
// saves every job (its bytes, title, copies and options) into a folder. CUPS_SERVER
// points libcups, and the programs the test starts, at it.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct CupsScheduler {
    std::string dir;    // scratch directory, removed by CupsStop
    std::string socket; // what CUPS_SERVER names
    std::string jobs;   // where the backend saves job-N.data and job-N.options
    pid_t pid = -1;

    CupsScheduler() = default;
    CupsScheduler(const CupsScheduler &) = delete;
    CupsScheduler &operator=(const CupsScheduler &) = delete;
    ~CupsScheduler();
};

bool CupsdAvailable();
// Starts the scheduler and waits until it answers; sets CUPS_SERVER.
bool CupsStart(CupsScheduler &c);
// Adds an enabled queue that saves its jobs (held: each job waits in the
// backend, printing, until CupsLetJobGo); false when lpadmin failed.
bool CupsAddSavingQueue(const CupsScheduler &c, const std::string &name, bool held = false);
// Lets the job the held queue's backend is printing go on; false when no
// job came to it within timeoutMs.
bool CupsLetJobGo(const CupsScheduler &c, int timeoutMs = 10000);
// A PPD of the smallest kind for a queue with a driver (a laser that takes
// the PDF as it is, A4 and Letter), with a PPD Duplex option when duplex.
std::string CupsDriverPpd(const CupsScheduler &c, bool duplex = false);
// A queue that saves its jobs, with that PPD ("" for a raw queue); uriTail
// goes after the backend's folder ("?held").
bool CupsAddQueue(const CupsScheduler &c, const std::string &name, const std::string &uriTail,
                  const std::string &ppd);
// Stops the scheduler (the directory stays for CupsStop... until the end).
void CupsHalt(CupsScheduler &c);
// Halts it, removes the directory and unsets CUPS_SERVER.
void CupsStop(CupsScheduler &c);
// The saved jobs' numbers in order, once count of them are complete (false
// after timeoutMs).
bool CupsWaitForJobs(const CupsScheduler &c, std::size_t count, std::vector<int> &numbers,
                     int timeoutMs = 10000);
std::string CupsJobData(const CupsScheduler &c, int job);
std::string CupsJobOptions(const CupsScheduler &c, int job);
// The job's title and its number of copies, as the backend was given them.
std::string CupsJobTitle(const CupsScheduler &c, int job);
int CupsJobCopies(const CupsScheduler &c, int job);
// A text attribute of the job as the scheduler keeps it in its spool
// ("document-name-supplied"), "" when it has none.
std::string CupsJobAttribute(const CupsScheduler &c, int job, const std::string &name);
