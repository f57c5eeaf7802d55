// Files a printer destination must never be: a file destination is
// truncated, so one that is the program's own file (the saved modes, the
// page store) or the text being printed would be destroyed.
#pragma once
#include <string>

// Whether a printer path must never be opened: it names the settings file
// or the page store, by name in any case (also when it does not exist yet)
// or as the same file, also through links, dangling ones included; or it is
// the same existing file as the text at textPath (the loaded text's host
// path, Document.Path, or one named on the command line).
bool IsProtectedFile(const std::string &path, const std::string &textPath);
// The same for a destination already open.
bool IsProtectedOpenFile(int fd, const std::string &textPath);
