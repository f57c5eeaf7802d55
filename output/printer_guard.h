// Files a printer destination must never be: a file destination is
// truncated, so one that is the program's own file (the saved modes, the
// page store) or the text being printed would be destroyed.
#pragma once
#include <string>

// Whether a path names the settings file or the page store, by name in any
// case (also when it does not exist yet) or as the same file, also through
// links, dangling ones included.
bool NamesProgramFile(const std::string &path);
// Whether two paths name one existing file.
bool SameExistingFile(const std::string &a, const std::string &b);
