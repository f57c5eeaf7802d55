// pfbk --list-printers: the CUPS queues, one a line, the default one marked.
#pragma once

// Gives the exit status: 0 listed (perhaps none), 3 the scheduler did not
// answer.
int ListPrinters();
