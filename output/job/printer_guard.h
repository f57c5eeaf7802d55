// Files a printer destination must never be: a file destination is
// truncated, so one that is the program's own file (the saved modes, the
// page store) or the text being printed would be destroyed.
#pragma once
#include <string>
#include <vector>

// Whether a printer path must never be opened: it names the settings file
// or the page store, by name in any case (also when it does not exist yet)
// or as the same file, also through links, dangling ones included; or it is
// the same existing file as the text at textPath (the loaded text's host
// path, Document.Path, or one named on the command line).
bool IsProtectedFile(const std::string &path, const std::string &textPath);
// The same for a destination already open: the file it is, whatever its
// name has become since.
bool IsProtectedOpenFile(int fd, const std::string &textPath);
// The texts of the run (the command line's FILEs, host paths): no
// destination may be one of them while the run lasts, read or yet to be.
// Every check above asks them too.
void ProtectRunTexts(const std::vector<std::string> &paths);
