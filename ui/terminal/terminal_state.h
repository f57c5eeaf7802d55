// Shared between the terminal back-end's files: whether the program's
// screen is up on the terminal.
#pragma once

bool TerminalScreenUp();
