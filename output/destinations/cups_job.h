// What the two kinds of queue share: the job's title and options, and how a
// queue's failure is told.
#pragma once
#include <string>

#include "output/destinations/cups_queue.h"
#include "output/job/print_options.h"

// The text's file name, which the job and its document are named after
// ("pfbk" without one), with a word added where one print makes two jobs
// ("book.txt, обороты").
std::string CupsJobTitle(const std::string &word = std::string());
// The options of a job for found, in lp's order: those saved for it by
// lpoptions, then what the command line gave (--duplex, --paper), then every
// --cups-option, each name's last value counting. A PDF job says its sides
// and paper where none of them did: short edge, and the system's paper.
CupsOptionList CupsJobOptions(const CupsQueueRec &found, bool pdf);
// The sheet the job's PDF is drawn for, read from its options: its paper
// and how its backs are turned. An option the program cannot read that
// decides them (an unknown sides or media, a PPD's Duplex) is told on
// standard error by name, and the command line's choice is drawn.
struct CupsJobSheet {
    PaperSize paper = PaperSize::A4;
    DuplexMode duplex = DuplexMode::Short;
};
CupsJobSheet CupsSheetOf(const std::string &queue, const CupsOptionList &options);
// The value of name in options, "" when it is not there.
std::string CupsOptionValue(const CupsOptionList &options, const std::string &name);
// The scheduler's reason on standard error, where the command's errors are
// shown (not while the screen is the program's, nor for a stop that is ending
// the program), and kept as the reason the screen's error box gives.
void ReportCups(const std::string &queue, const std::string &reason);
// A warning there, which is no reason for a failure; the screen shows it
// once the command is over.
void WarnCups(const std::string &queue, const std::string &text);
// The queue a job went to and its number, for the port to tell.
void NoteCupsJob(const CupsQueueRec &found, int job);
// Whether a queue takes jobs now; why not, in the program's words, when it
// does not (stopped, refusing jobs, with the scheduler's reason).
bool CupsQueuePrints(const CupsQueueState &state, std::string &why);
