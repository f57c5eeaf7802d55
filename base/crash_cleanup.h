// What a crash may still do: after the terminal is put back, the registered
// procedures run from the signal handler, in the order they were added,
// before the signal takes its course. Each must be async-signal-safe (for
// example unlink of a file name kept in plain memory, or kill).
#pragma once

// Adds fn once (adding it again changes nothing); at most four are kept.
void AddCrashCleanup(void (*fn)());
// Runs them, as a crash would; for a handler of its own that ends the hard
// way.
void RunCrashCleanups();
