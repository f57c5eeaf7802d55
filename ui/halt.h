// Ending the program: exit procedures chained as the shell installs them,
// the exit code, and whether the end was orderly.
#pragma once

using ExitProcType = void (*)();
extern ExitProcType ExitProc; // the head of the chain; each handler reinstates its predecessor
extern int ExitCode;

// Runs the exit procedures and ends the process with code.
[[noreturn]] void Halt(int code);
// Tests replace the final process exit (for example with a throw).
void SetHaltHook(void (*hook)(int code)); // a hook that returns is followed by the process exit
