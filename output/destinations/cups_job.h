// What the two kinds of queue share: the job's title and options, and how a
// queue's failure is told.
#pragma once
#include <string>

#include "output/destinations/cups_queue.h"

// The text's file name, which the job is named after ("pfbk" without one).
std::string CupsJobTitle();
// The options of a job for found: those saved for it by lpoptions, then,
// for a PDF job, the sides and the paper the PDF is made for, then every
// --cups-option, each name's last value counting, as lp -o gives them.
CupsOptionList CupsJobOptions(const CupsQueueRec &found, bool pdf);
// The scheduler's reason on standard error, where the command's errors are
// shown (not while the screen is the program's, nor for a stop that is ending
// the program).
void ReportCups(const std::string &queue, const std::string &reason);
// The queue a job went to and its number, for the port to tell.
void NoteCupsJob(const CupsQueueRec &found, int job);
