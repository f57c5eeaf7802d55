// A CUPS queue as the printer, through libcups: the scheduler that libcups
// finds (CUPS_SERVER, client.conf or the local one). Every call that fails
// gives the scheduler's reason in its own words. A scheduler that gives no
// answer for 30 s is not ready, and a stop the user asked for (a signal,
// Ctrl-Break) gives every wait up at once.
#pragma once
#include <string>
#include <vector>

// The queue's real name: queue itself, or for "" the default queue. False
// when there is no such queue (or no default) or the scheduler does not
// answer.
bool CupsFindQueue(const std::string &queue, std::string &name, std::string &reason);

// Submits a whole file as one job: a PDF, printed at actual size and, when
// twoSided, on both sides flipped on the short edge. Gives the job's number,
// 0 when the scheduler refused it.
int CupsSubmitPdf(const std::string &queue, const std::string &path, const std::string &title,
                  bool twoSided, std::string &reason);

// A raw job whose bytes go to the printer as they are written.
bool CupsStartRawJob(const std::string &queue, const std::string &title, std::string &reason);
bool CupsWriteRawJob(const char *data, std::size_t size, std::string &reason);
// Ends the job; false when the scheduler did not take it.
bool CupsFinishRawJob(const std::string &queue, std::string &reason);
// Gives the raw job being written up: the scheduler cancels it.
void CupsCancelRawJob(const std::string &queue);

// The queues the scheduler has, and which is the default ("" for none).
bool CupsQueues(std::vector<std::string> &names, std::string &defaultName, std::string &reason);
