#include "document/varray.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/write_all.h"
#include "base/zeroed_table.h"

namespace {

// What is known of each element's bytes in the file.
enum : std::uint8_t { NeverWritten = 0, Written = 1, Damaged = 2 };

int LastError = VArrayOk;

int RealOpen(const char *path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

const VArrayFileOps RealOps = {RealOpen, ::pread, ::pwrite, ::close, ::unlink};
const VArrayFileOps *Ops = &RealOps;

void Fail(int code) {
    LastError = code;
}

constexpr std::size_t FileBlock = 64 * 1024;

} // namespace

struct VArrayRec {
    int fd;
    std::uint32_t rows, columns, elementSize;
    char *path;          // absolute, so that a later change of directory deletes the right file
    std::uint8_t *state; // one byte an element: NeverWritten, Written, Damaged
    // The cache: slots of elementSize bytes, least recently used goes first.
    std::uint32_t slots;
    std::uint8_t *cache;
    std::int32_t *slotElement; // element held by a slot, -1 when free
    std::uint32_t *slotUse;    // last use, for choosing the slot to reuse
    // The slot holding an element plus one, 0 when it is not cached: a zeroed
    // table, which a large store's never-used elements leave untouched.
    std::uint32_t *elementSlot;
    std::uint32_t clock;
    // One byte a block of the file: whether any of its bytes has been
    // written (see WriteElement), and the block's bytes as first written.
    std::uint8_t *blockMade;
    std::uint8_t *blockBuffer; // FileBlock bytes, made at the first write
};

namespace {

// The bytes of the zeroed table that holds elementSlot and, after it, state.
std::size_t ElementTableBytes(const VArrayRec *r) {
    return static_cast<std::size_t>(r->rows) * r->columns * (sizeof(std::uint32_t) + 1);
}

void FreeRec(VArrayRec *r) {
    std::free(r->blockMade);
    std::free(r->blockBuffer);
    std::free(r->path);
    std::free(r->cache);
    std::free(r->slotElement);
    std::free(r->slotUse);
    if (r->elementSlot) ZeroedTableFree(r->elementSlot, ElementTableBytes(r));
    std::free(r);
}

char *AbsolutePath(const std::string &name) {
    if (!name.empty() && name[0] == '/') return strdup(name.c_str());
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return nullptr;
    std::size_t n = std::strlen(cwd) + 1 + name.size() + 1;
    char *p = static_cast<char *>(std::malloc(n));
    if (p) {
        std::strcpy(p, cwd);
        if (p[std::strlen(p) - 1] != '/') std::strcat(p, "/");
        std::strcat(p, name.c_str());
    }
    return p;
}

bool ReadFully(int fd, std::uint8_t *buf, std::size_t n, off_t offset) {
    while (n > 0) {
        ssize_t got = Ops->pread(fd, buf, n, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false; // an element written earlier cannot lie past the end
        buf += got;
        n -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

bool WriteFully(int fd, const std::uint8_t *buf, std::size_t n, off_t offset) {
    std::size_t done = 0;
    return WriteAllThrough(
        [&](const void *p, std::size_t count) {
            return Ops->pwrite(fd, p, count, offset + static_cast<off_t>(done));
        },
        buf, n, done);
}

// The element's index, or -1 (with the error set) when it is out of range.
long ElementIndex(VArray a, std::uint32_t row, std::uint32_t column) {
    if (!a || row >= a->rows || column >= a->columns) {
        Fail(VArrayBadIndex);
        return -1;
    }
    return static_cast<long>(row) * a->columns + column;
}

// The slot holding element e, or -1.
std::int32_t CachedSlot(VArray a, long e) {
    return static_cast<std::int32_t>(a->elementSlot[e]) - 1;
}

void SetCachedSlot(VArray a, long e, std::int32_t slot) {
    a->elementSlot[e] = static_cast<std::uint32_t>(slot + 1);
}

std::uint8_t *SlotBytes(VArray a, std::uint32_t slot) {
    return a->cache + static_cast<std::size_t>(slot) * a->elementSize;
}

// A slot for element e: the one that holds it, else a free one, else the
// least recently used one, whose element is dropped (the file has it).
std::uint32_t SlotFor(VArray a, long e) {
    std::int32_t s = CachedSlot(a, e);
    if (s < 0) {
        std::uint32_t best = 0;
        for (std::uint32_t i = 0; i < a->slots; ++i) {
            if (a->slotElement[i] < 0) {
                best = i;
                break;
            }
            if (a->slotUse[i] < a->slotUse[best]) best = i;
        }
        if (a->slotElement[best] >= 0) SetCachedSlot(a, a->slotElement[best], -1);
        a->slotElement[best] = static_cast<std::int32_t>(e);
        SetCachedSlot(a, e, static_cast<std::int32_t>(best));
        s = static_cast<std::int32_t>(best);
    }
    a->slotUse[s] = ++a->clock;
    return static_cast<std::uint32_t>(s);
}

void Uncache(VArray a, long e) {
    std::int32_t s = CachedSlot(a, e);
    if (s >= 0) {
        a->slotElement[s] = -1;
        a->slotUse[s] = 0;
        SetCachedSlot(a, e, -1);
    }
}

} // namespace

void VArrayCreate(VArray &a, std::uint32_t rows, std::uint32_t columns, std::uint32_t elementSize,
                  const std::string &fileName, std::uint32_t budget) {
    a = nullptr;
    if (rows == 0 || columns == 0 || elementSize == 0 ||
        static_cast<unsigned long long>(rows) * columns > INT32_MAX) {
        Fail(VArrayBadIndex);
        return;
    }
    std::size_t count = static_cast<std::size_t>(rows) * columns;
    VArrayRec *r = static_cast<VArrayRec *>(std::calloc(1, sizeof(VArrayRec)));
    if (!r) {
        Fail(VArrayNoMemory);
        return;
    }
    r->fd = -1;
    r->rows = rows;
    r->columns = columns;
    r->elementSize = elementSize;
    std::uint32_t slots = budget / elementSize;
    if (slots > count) slots = static_cast<std::uint32_t>(count);
    r->slots = slots;
    r->path = AbsolutePath(fileName);
    // Both by element, in one zeroed table: a store of a few pages leaves the
    // rest of it untouched.
    r->elementSlot = static_cast<std::uint32_t *>(ZeroedTableAlloc(ElementTableBytes(r)));
    r->state = r->elementSlot ? reinterpret_cast<std::uint8_t *>(r->elementSlot + count) : nullptr;
    r->blockMade = static_cast<std::uint8_t *>(
        std::calloc((count * elementSize + FileBlock - 1) / FileBlock, 1));
    if (slots > 0) {
        r->cache = static_cast<std::uint8_t *>(std::malloc(std::size_t(slots) * elementSize));
        r->slotElement = static_cast<std::int32_t *>(std::malloc(slots * sizeof(std::int32_t)));
        r->slotUse = static_cast<std::uint32_t *>(std::calloc(slots, sizeof(std::uint32_t)));
    }
    if (!r->path || !r->state || !r->elementSlot || !r->blockMade ||
        (slots > 0 && (!r->cache || !r->slotElement || !r->slotUse))) {
        FreeRec(r);
        Fail(VArrayNoMemory);
        return;
    }
    for (std::uint32_t i = 0; i < slots; ++i)
        r->slotElement[i] = -1;

    int fd;
    do {
        fd = Ops->open(r->path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FreeRec(r);
        Fail(VArrayCreateFailed);
        return;
    }
    r->fd = fd;
    a = r;
}

void VArrayGet(VArray a, std::uint32_t row, std::uint32_t column, void *dest) {
    long e = ElementIndex(a, row, column);
    if (e < 0) return;
    std::int32_t s = CachedSlot(a, e);
    if (s >= 0) {
        a->slotUse[s] = ++a->clock;
        std::memcpy(dest, SlotBytes(a, static_cast<std::uint32_t>(s)), a->elementSize);
        return;
    }
    switch (a->state[e]) {
    case NeverWritten:
        std::memset(dest, 0, a->elementSize);
        return;
    case Damaged:
        Fail(VArrayReadFailed);
        return;
    default:
        break;
    }
    off_t offset = static_cast<off_t>(e) * a->elementSize;
    if (a->slots == 0) {
        if (!ReadFully(a->fd, static_cast<std::uint8_t *>(dest), a->elementSize, offset))
            Fail(VArrayReadFailed);
        return;
    }
    std::uint32_t slot = SlotFor(a, e);
    if (!ReadFully(a->fd, SlotBytes(a, slot), a->elementSize, offset)) {
        Uncache(a, e);
        Fail(VArrayReadFailed);
        return;
    }
    std::memcpy(dest, SlotBytes(a, slot), a->elementSize);
}

namespace {

// Element e's bytes into the file. The first write into a block of the file
// writes the whole block, the element's bytes in their place and zeros
// around them (no other element there has been written yet): the system
// then keeps the block in a few large pages instead of many small ones,
// which made the store's writes, reads and removal a third as costly as
// writes of one element at a time (measured on ext4: 900 pages of a text,
// 5.1 ms against 1.6). Each later element of the block is written alone.
// The first block is written an element at a time all the same: a short
// text, all of whose pages it holds, would spend more on the block's zeros
// than it saves.
bool WriteElement(VArray a, long e, const std::uint8_t *src) {
    const off_t start = static_cast<off_t>(e) * a->elementSize, end = start + a->elementSize;
    if (!a->blockBuffer) a->blockBuffer = static_cast<std::uint8_t *>(std::malloc(FileBlock));
    for (off_t at = start; at < end;) {
        const std::size_t block = static_cast<std::size_t>(at / FileBlock);
        const off_t blockStart = static_cast<off_t>(block) * FileBlock;
        const off_t upTo = std::min<off_t>(end, blockStart + FileBlock);
        const std::size_t n = static_cast<std::size_t>(upTo - at);
        bool written = false;
        if (!a->blockMade[block] && block > 0 && a->blockBuffer) {
            std::memset(a->blockBuffer, 0, FileBlock);
            std::memcpy(a->blockBuffer + (at - blockStart), src + (at - start), n);
            written = WriteFully(a->fd, a->blockBuffer, FileBlock, blockStart);
            // A file size limit that the whole block passes may still let
            // the element in; a full disk is full.
            if (!written && errno != EFBIG) return false;
        }
        if (!written && !WriteFully(a->fd, src + (at - start), n, at)) return false;
        a->blockMade[block] = 1;
        at = upTo;
    }
    return true;
}

} // namespace

void VArrayPut(VArray a, std::uint32_t row, std::uint32_t column, const void *src) {
    long e = ElementIndex(a, row, column);
    if (e < 0) return;
    if (!WriteElement(a, e, static_cast<const std::uint8_t *>(src))) {
        // The file may now hold part of the new bytes: never give them back as an element.
        Uncache(a, e);
        a->state[e] = Damaged;
        Fail(VArrayWriteFailed);
        return;
    }
    a->state[e] = Written;
    if (a->slots > 0) std::memcpy(SlotBytes(a, SlotFor(a, e)), src, a->elementSize);
}

void VArrayDispose(VArray &a, bool deleteFile) {
    if (!a) return;
    if (a->fd >= 0 && Ops->close(a->fd) != 0) Fail(VArrayCloseFailed);
    if (deleteFile) Ops->unlink(a->path);
    FreeRec(a);
    a = nullptr;
}

int VArrayError() {
    int e = LastError;
    LastError = VArrayOk;
    return e;
}

void VArraySetFileOps(const VArrayFileOps *ops) {
    Ops = ops ? ops : &RealOps;
}
const VArrayFileOps &VArrayRealFileOps() {
    return RealOps;
}

std::uint32_t VArrayCacheSlots(VArray a) {
    return a ? a->slots : 0;
}
const char *VArrayFilePath(VArray a) {
    return a ? a->path : nullptr;
}

namespace {

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An exclusive lock without waiting: 0, EWOULDBLOCK when another holds it,
// or the errno of a file system that keeps no locks.
int LockNow(int fd) {
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

} // namespace

bool VArrayLock(VArray a) {
    if (!a || a->fd < 0) return false;
    const int locked = LockNow(a->fd);
    if (locked == EWOULDBLOCK) return false;
    // Between the file's creation and the lock, another process may have
    // taken it for a left-over and removed it, or made its own in its place.
    struct stat mine, named;
    if (fstat(a->fd, &mine) != 0 || lstat(a->path, &named) != 0) return false;
    return SameFile(mine, named);
}

int VArrayRemoveLeftOver(const std::string &path) {
    struct stat named;
    if (lstat(path.c_str(), &named) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(named.st_mode)) return EISDIR;
    if (S_ISREG(named.st_mode)) {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        // Without the right to read it, it may be another user's, in use.
        if (fd < 0 && errno == EACCES && named.st_uid != geteuid()) return EBUSY;
        if (fd < 0 && errno == EACCES && chmod(path.c_str(), 0600) == 0) {
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd >= 0) {
            const int locked = LockNow(fd);
            struct stat opened;
            const bool same = fstat(fd, &opened) == 0 && SameFile(opened, named);
            if (locked == EWOULDBLOCK || !same) {
                ::close(fd);
                return EBUSY;
            }
            // Held locked until it is gone, so that a run starting now
            // cannot take it for its own.
            const int gone = ::unlink(path.c_str()) == 0 ? 0 : errno;
            ::close(fd);
            return gone;
        }
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}
