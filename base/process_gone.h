// Whether a process has ended: nothing has its number, or it has died and
// waits only for its parent to collect it. A killed program's helper whose
// parent died too is such a process for as long as nobody reaps orphans (a
// container's first process may never do it), and what it left behind is
// free to go all the same: a dead process holds no file.
#pragma once
#include <sys/types.h>

bool ProcessIsGone(pid_t pid);
