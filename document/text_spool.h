// A text that comes through a pipe is read once: its bytes are kept, as
// they are read, in a private file with no name (so nothing is left behind
// on any way out), and a new page length reads that file again.
#pragma once
#include <cstddef>

// A new spool file, or -1 (errno tells why).
int CreateTextSpool();
// A descriptor of its own that reads the spool from its start, or -1.
int ReopenTextSpool(int spool);
