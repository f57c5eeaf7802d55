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
    std::string makeAndModel; // empty for a raw queue
    bool stopped = false;
    bool printing = false;
    bool accepting = true;
    std::string message; // printer-state-message, the scheduler's reason
};

// queue is "QUEUE", "QUEUE/INSTANCE", or "" for the user's default (PRINTER,
// LPDEST, lpoptions, then the scheduler's). False when there is no such
// queue (or no default) or the scheduler does not answer.
bool CupsFindQueue(const std::string &queue, CupsQueueRec &found, std::string &reason);
// The default queue's name, asked for at most limitMs (empty for none).
std::string CupsDefaultQueue(int limitMs);
// The queue's state; false when the scheduler did not tell it.
bool CupsQueueStateOf(const std::string &name, CupsQueueState &state, std::string &reason);

// Submits a whole PDF file as one job with options (lp -o's names). Gives
// the job's number, 0 when the scheduler refused it.
int CupsSubmitPdf(const std::string &queue, const std::string &path, const std::string &title,
                  const CupsOptionList &options, std::string &reason);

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

// Every queue's state, and which is the default ("" for none).
bool CupsQueues(std::vector<CupsQueueState> &queues, std::string &defaultName, std::string &reason);
