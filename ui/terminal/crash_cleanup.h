// What a crash may still do: after the terminal is put back, one registered
// procedure runs from the signal handler before the signal takes its course.
// It must be async-signal-safe (for example unlink of a file name kept in
// plain memory).
#pragma once

void SetCrashCleanup(void (*fn)());
