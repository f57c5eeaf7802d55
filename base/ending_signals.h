// The signals whose default action ends the process quietly. The program
// must end through its exit handler on every one of them (terminal restored,
// page store removed), so each is given the same handler as SIGTERM; the
// crash signals (SIGSEGV and its kind) are handled apart.
#pragma once

// Calls install(sig) for SIGTERM, SIGHUP and every other such signal, the
// real-time ones included. SIGINT (a break), SIGPIPE and SIGXFSZ are not
// among them.
void ForEachEndingSignal(void (*install)(int sig));
// Calls install(sig) for the signals of a crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGQUIT, SIGSYS, SIGTRAP): their handler may only clean up
// what must not be left behind and let the signal take its course.
void ForEachCrashSignal(void (*install)(int sig));
// SIGPIPE and SIGXFSZ are ignored for the whole run: a write into a closed
// pipe or past a file-size limit then fails and is reported like any other
// failed write, instead of ending the program.
void IgnoreWriteSignals();
// Gives sig the handler with the flags (SA_RESTART, SA_ONSTACK…), no signal
// blocked while it runs.
void InstallSignalHandler(int sig, void (*handler)(int), int flags);
