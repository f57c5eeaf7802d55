// A disk-backed array of fixed-size elements (rows x columns), with a bounded
// in-memory cache. Writes go through to the file at once, so a failed write
// is reported by the put that caused it. No operation prints or ends the
// program: every failure is left in VArrayError for the caller to test.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Codes given by VArrayError.
enum : int {
    VArrayOk = 0,
    VArrayNoMemory = 1,     // the record or its cache could not be allocated
    VArrayCreateFailed = 2, // the backing file could not be created
    VArrayReadFailed = 3,
    VArrayWriteFailed = 4,
    VArrayBadIndex = 5, // row or column out of range, or no array
    VArrayCloseFailed = 6,
};

struct VArrayRec;
using VArray = VArrayRec *;

// Creates the array and its file, which must not exist yet (it is made new,
// never through a link, mode 0600). budget is the number of bytes of heap the
// cache may keep; 0 means no cache. On failure a stays null and no file is
// left behind.
void VArrayCreate(VArray &a, std::uint32_t rows, std::uint32_t columns, std::uint32_t elementSize,
                  const std::string &fileName, std::uint32_t budget);
// Copy one whole element out of or into the array. An element never written
// reads as zero bytes.
void VArrayGet(VArray a, std::uint32_t row, std::uint32_t column, void *dest);
void VArrayPut(VArray a, std::uint32_t row, std::uint32_t column, const void *src);
// Closes the file (and deletes it when deleteFile) and releases the array; a
// becomes null.
void VArrayDispose(VArray &a, bool deleteFile);
// The code of the last failure (VArrayOk when none), cleared by the call.
int VArrayError();

// Whether the array's file is in use, for other processes to see: takes an
// exclusive lock on it without waiting, and checks that its name still leads
// to it. False when another process holds the lock or took the name away in
// the meantime (the array is then not to be used). Where the file system
// keeps no locks the array counts as locked.
bool VArrayLock(VArray a);
// Removes the file at path unless it is an array's file that a running
// process has locked: a left-over of a run that did not end, whatever its
// mode, or a link. 0 when it is gone, EBUSY when it is in use, else the
// errno of the failure (EISDIR for a directory).
int VArrayRemoveLeftOver(const std::string &path);

// The file operations the array uses. Tests put in their own to imitate a
// full disk or a failing read; nullptr brings back the real ones.
struct VArrayFileOps {
    int (*open)(const char *path, int flags, mode_t mode);
    ssize_t (*pread)(int fd, void *buf, size_t n, off_t offset);
    ssize_t (*pwrite)(int fd, const void *buf, size_t n, off_t offset);
    int (*close)(int fd);
    int (*unlink)(const char *path);
};
void VArraySetFileOps(const VArrayFileOps *ops);
const VArrayFileOps &VArrayRealFileOps();

// For reports and tests: how many elements the cache can hold, and the
// absolute path of the file.
std::uint32_t VArrayCacheSlots(VArray a);
const char *VArrayFilePath(VArray a);
