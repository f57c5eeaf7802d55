// The DOS view of the Linux file system: drive letters, 8.3 upper-case CP866
// names with stable aliases, and the way back from a DOS name to the real file.
// The loader and the file list both go through here.
#pragma once
#include <string>

// The DOS form of a host path (relative or absolute, any case, UTF-8 or not):
// drive, backslashes, every name 8.3 upper case CP866, e.g. "C:\DOCS\LONGNA~1.TXT".
// A DOS name ("D:\NOTES\A.TXT", "C:REL.TXT") is taken as one and given back
// in full on its own drive.
std::string ShortPathName(const std::string &hostPath);
// The host path a DOS name (as ShortPathName gives it, or as the file list
// gives it, or a relative DOS name) stands for; empty when it names nothing
// that can be found.
std::string HostPathOf(const std::string &dosName);
// The host path a host name of an existing file stands for, as
// HostPathOf(ShortPathName(hostPath)) finds it (absolute, "." and ".."
// resolved), found with no directory listed: a print without the screen
// needs no DOS name. Empty for a name that may be a DOS one (a drive letter,
// a backslash) and for one that names nothing.
std::string ExistingHostPath(const std::string &hostPath);
// A host path made absolute against the working directory (as it is when
// the working directory cannot be had).
std::string AbsolutePath(const std::string &path);

// The DOS form of an absolute host path on a given drive (C: when the path
// does not lie on that drive), e.g. for the directory a list shows.
std::string DosPathOnDrive(char drive, const std::string &hostPath);
