// The DOS view of the Linux file system: drive letters, 8.3 upper-case CP866
// names with stable aliases, and the way back from a DOS name to the real file.
// The loader and the file list both go through here.
#pragma once
#include <string>

// The DOS form of a host path (relative or absolute, any case, UTF-8 or not):
// drive, backslashes, each part 8.3 upper case CP866, e.g. "C:\DOCS\LONGNA~1.TXT".
std::string ShortPathName(const std::string &hostPath);
// The host path a DOS name (as ShortPathName gives it, or as the file list
// gives it, or a relative DOS name) stands for; empty when it names nothing
// that can be found.
std::string HostPathOf(const std::string &dosName);
