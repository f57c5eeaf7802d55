// Start-up, the main loop, shutdown and the exit handler.
#pragma once
#include <string>
#include <vector>

struct RunOptions;

// The toolkit's own initialisation and the option groups', before StartUp.
void InitProgram();
// The one start-up of both ways to run, in its fixed order: the exit
// handler, the window set, the page store, the settings; on the screen also
// the menu, the graphics, the desktop, the About box and the text of the
// command line. With --print (its operator put in before) the texts are
// printed after it, and the exit handler ends that run too, without a
// farewell.
void StartUp(const RunOptions &run);
// The run's options with the print choices saved from the screen taken in
// (start-up reads them): the command line's own options count over them,
// and they over the command line's once chosen on the screen
// (overCommandLine). The printer too: unless --printer= was given.
RunOptions WithPrintChoices(const RunOptions &run, bool overCommandLine);
// The run's options as start-up left them: with the saved choices.
const RunOptions &RunWithPrintChoices();
void RunMainLoop();
// For tests: called by the main loop after every command it dispatched.
extern void (*MainLoopCommandHook)(long command);
void ShutDown();
void ExitHandler();
