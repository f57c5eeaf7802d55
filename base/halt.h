// Ending the program: exit procedures chained as the shell installs them,
// the exit code, and the stops that signals leave pending until the program
// can end in order.
#pragma once

using ExitProcType = void (*)();
extern ExitProcType ExitProc; // the head of the chain; each handler reinstates its predecessor
extern int ExitCode;

// Runs the exit procedures and ends the process with code.
[[noreturn]] void Halt(int code);
// How the process ends after the exit procedures: through the C++
// run-time's teardown (the destructors of statics, the procedures given to
// atexit), unless a run that needs none asked to end without it (a print
// without the screen: it has only memory to free) and nothing has asked for
// it since: a procedure given to atexit (KeepTeardownAtHalt) or a library
// opened, whose own teardown it is. Without it the process ends at once once
// its streams are flushed. A build that checks for leaks always tears down.
void EndWithoutTeardown();
void KeepTeardownAtHalt();
// Tests replace the final process exit (for example with a throw).
void SetHaltHook(void (*hook)(int code)); // a hook that returns is followed by the process exit

// Ctrl-Break (Ctrl-C, SIGINT) seen by a back-end or a signal handler.
void SignalBreak();
bool BreakPending();
// SIGTERM, SIGHUP: the program ends with code at the next key read or
// screen update, through the exit procedures.
void SignalTerminate(int code);
int TerminatePending(); // 0 when none
// A wait that no look at the pending stops reaches (a library's own poll)
// is woken by wake, which SignalBreak and SignalTerminate call, from signal
// handlers too: it must be async-signal-safe. nullptr for none.
void SetStopWake(void (*wake)());
// Ends the program when a break or termination is pending.
void CheckPendingStop();
