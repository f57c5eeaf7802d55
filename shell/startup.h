// Start-up, the main loop, shutdown and the exit handler.
#pragma once
#include <string>

struct CommandLine;

// The toolkit's own initialisation and the option groups', before StartUp.
void InitProgram();
void StartUp(const CommandLine &cl);
void RunMainLoop();
// For tests: called by the main loop after every command it dispatched.
extern void (*MainLoopCommandHook)(long command);
void ShutDown();
void ExitHandler();
