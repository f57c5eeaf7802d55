// A CUPS queue as the printer, through libcups: the scheduler that libcups
// finds (CUPS_SERVER, client.conf or the local one), the queue found as lp
// finds it, with the options saved for it by lpoptions. Every call that
// fails gives the reason in the scheduler's words. A scheduler that gives no
// answer for 30 s is not ready, and a stop the user asked for (a signal,
// Ctrl-Break, or the port's abandon check: a key) gives every wait up within
// a tenth of a second.
#pragma once
#include <string>
#include <utility>
#include <vector>

using CupsOptionList = std::vector<std::pair<std::string, std::string>>;

// A queue found: its name on the scheduler, the instance asked for, and the
// options saved for it (the user's lpoptions over the system's).
struct CupsQueueRec {
    std::string name;
    std::string instance;
    CupsOptionList saved;
};

// A queue's state as the scheduler tells it.
struct CupsQueueState {
    std::string name;
    std::string instance;     // an instance lpoptions saved ("" for the queue itself)
    std::string makeAndModel; // empty for a raw queue
    bool stopped = false;
    bool printing = false;
    bool accepting = true;
    std::string message; // printer-state-message, the scheduler's reason
};

// QUEUE or QUEUE/INSTANCE, as cups: and lp -d name it.
std::string CupsDestName(const CupsQueueState &q);

// queue is "QUEUE", "QUEUE/INSTANCE", or "" for the user's default (PRINTER,
// LPDEST, lpoptions, then the scheduler's). False when there is no such
// queue (or no default) or the scheduler does not answer.
bool CupsFindQueue(const std::string &queue, CupsQueueRec &found, std::string &reason);
// The queue LPDEST or PRINTER names, as libcups reads them ("" for none).
std::string CupsDefaultNamedByEnvironment();
// The default queue's name, asked for at most limitMs (empty for none).
std::string CupsDefaultQueue(int limitMs);
// The queue's state; false when the scheduler did not tell it.
bool CupsQueueStateOf(const std::string &name, CupsQueueState &state, std::string &reason);

// Submits the whole PDF file behind fd as one job with options (lp -o's
// names), its document named title as the job is. Gives the job's number, 0
// when the scheduler refused it (a job half sent is cancelled).
int CupsSubmitPdf(const std::string &queue, int fd, const std::string &title,
                  const CupsOptionList &options, std::string &reason);
// Cancels a job sent earlier; false when the scheduler could not be told.
bool CupsCancelJob(const std::string &queue, int job);

// A raw job whose bytes go to the printer as they are written.
bool CupsStartRawJob(const std::string &queue, const std::string &title,
                     const CupsOptionList &options, std::string &reason);
bool CupsWriteRawJob(const char *data, std::size_t size, std::string &reason);
// Ends the job; gives its number, 0 when the scheduler did not take it.
int CupsFinishRawJob(const std::string &queue, std::string &reason);
// Gives the raw job being written up: the scheduler cancels it.
void CupsCancelRawJob(const std::string &queue);

// Where a job stands.
enum class CupsJobFate : unsigned char { Waiting, Printing, Stopped, Completed, Failed };
CupsJobFate CupsJobFateOf(const std::string &queue, int job, std::string &reason);

// Every queue's state, each instance after its queue with the queue's state,
// in alphabetical order; and which is the default (QUEUE or QUEUE/INSTANCE,
// "" for none).
// A scheduler that gives no answer for limitMs is given up.
bool CupsQueues(std::vector<CupsQueueState> &queues, std::string &defaultName, std::string &reason,
                int limitMs = 30000);
