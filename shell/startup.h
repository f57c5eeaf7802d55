// Start-up, the main loop, shutdown and the exit handler.
#pragma once
#include <string>

struct CommandLine;

// The toolkit's own initialisation and the option groups', before StartUp.
void InitProgram();
void StartUp(const CommandLine &cl);
void RunMainLoop();
void ShutDown();
void ExitHandler();
