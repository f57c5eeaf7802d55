// The drive letters of the DOS view. A: and B: are diskette drives without
// a diskette in them; C: is the whole file system, with the working
// directory as its current directory; D: onward are the file systems
// mounted under /media, /run/media and /mnt, in the sorted order of their
// mount points.
#pragma once
#include <string>
#include <vector>

enum class DriveKind { None, Diskette, FileSystem };

// Letters A: up to the last drive.
int LogicalDriveCount();
char CurrentDriveLetter();
// Diskette drives the machine reports: none.
int FloppyDriveCount();
// The letter a single diskette drive currently answers to.
char SingleFloppyLetter();

DriveKind DriveKindOf(char letter); // either case
// The host directory a drive's root stands for ("/" for C:); empty when the
// letter is no file-system drive.
std::string DriveRootHost(char letter);
// The drive's current directory as a host path: the working directory for
// C:, the root for the others; empty when unknown.
std::string DriveCurrentHost(char letter);
// The working directory; empty when it cannot be found (removed meanwhile).
std::string WorkingDirectory();

// Tests set the mount points that stand for D: onward; nullptr goes back to
// the machine's own mounts.
void SetExtraDriveRootsForTests(const std::vector<std::string> *roots);
