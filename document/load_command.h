// The load command: the drive question, the file list, the refusal of
// binary files, and the load of the chosen text.
#pragma once
#include <string>

// With an empty name asks for the drive and lets the user choose a file;
// a name given skips both. Refuses binary extensions, then loads. The menu
// and the information panel are brought up to date by the caller.
void LoadCommand(std::string name);

// True when the extension of name (after the last dot of its last part, at
// most 3 characters) is one of the 40 binary extensions, compared exactly.
bool IsBinaryFile(const std::string &name);
