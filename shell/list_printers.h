// pfbk --list-printers: the CUPS queues, one a line: the name as
// --printer=cups:QUEUE takes it, whether the queue takes the stream raw or
// has a driver (its make and model), its state with the scheduler's reason,
// and which is the default.
#pragma once
#include <string>

#include "output/destinations/cups_queue.h"

// One queue's line, without its line end.
std::string QueueLine(const CupsQueueState &q, bool isDefault);

// Gives the exit status: 0 listed (perhaps none), 3 the scheduler did not
// answer.
int ListPrinters();
