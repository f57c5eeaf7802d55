#include "document/page_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cp866.h"
#include "base/crash_cleanup.h"
#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/running_head.h"
#include "document/varray.h"
#include "session/messages.h"
#include "ui/dos/dos_names.h"

namespace {

VArray PageStore = nullptr;

// The Unicode lines of a page that are their own (UnicodePageBuffer::own), one
// after another: the entry (0 to 54), its length in two bytes, its bytes.
// They fill records of the store after the CP866 ones, as many as they need,
// taken in turn as the pages are stored.
constexpr std::uint32_t RecordBytes = sizeof(PageRecord);
constexpr std::uint32_t MaxUnicodeBytes = RecordLineCount * (3 + MaxUnicodeLineBytes);
constexpr std::uint32_t UnicodeRecordsPerPage = (MaxUnicodeBytes + RecordBytes - 1) / RecordBytes;
constexpr std::uint32_t StoreRecords = MaxPages * (1 + UnicodeRecordsPerPage);

struct UnicodeEntry {
    std::uint32_t first;   // its first record
    std::uint32_t records; // records it was given (0: every line is its CP866 one)
    std::uint32_t bytes;
    PageQuestionMarks marks;
};
UnicodeEntry UnicodeIndex[MaxPages];
// The entries a page has been stored in since the program started (the
// rest are still zero): a new text clears these only.
std::uint16_t UnicodeEntriesUsed = 0;
std::uint32_t NextUnicodeRecord = MaxPages;
std::uint8_t UnicodeBytes[UnicodeRecordsPerPage * RecordBytes];
// The file's absolute path, and the private directory made for it when it
// could not be in the working directory (empty otherwise), kept apart for
// the crash cleanup, which may only read plain memory, unlink and rmdir.
char CrashPath[PATH_MAX + 1];
char PrivateDir[PATH_MAX + 1];

// The file's full name and why the system refused it, for the line under
// the fatal message.
[[noreturn]] void CannotCreate(const std::string &path, int error) {
    FileFatalStop("Не могу создать временный файл"_cp, AbsolutePath(path), error);
}

// Why the working directory cannot hold the store that another place can
// make up for: no right to write there, another running pfbk's store in
// the way, no room, or the directory gone.
bool AnotherPlaceHelps(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ENOSPC:
    case EDQUOT:
    case ENOENT:
        return true;
    default:
        return false;
    }
}

// Makes the store at path, after removing a left-over of a run that ended
// without removing it, and locks it so that other runs see it in use. 0 when
// made, else why not (EBUSY: another running pfbk holds that name).
int MakeStore(const std::string &path) {
    // Another run may take the name between two steps: a few tries settle it.
    for (int tries = 0; tries < 8; ++tries) {
        const int gone = VArrayRemoveLeftOver(path);
        if (gone != 0) return gone;
        VArrayError();
        errno = 0;
        VArrayCreate(PageStore, StoreRecords, 1, sizeof(PageRecord), path, PageStoreBudget);
        const int error = errno;
        if (VArrayError() != VArrayOk || !PageStore) {
            if (error == EEXIST) continue;
            return error != 0 ? error : EIO;
        }
        if (VArrayLock(PageStore)) return 0;
        VArrayDispose(PageStore, false); // the name is not ours any more
        VArrayError();
    }
    return EBUSY;
}

constexpr const char *PrivatePrefix = "pfbk-";

// The private directories of runs that did not end (killed, the machine
// stopped), left under base: each of ours whose store no running pfbk holds
// goes. A store made in the last minute is spared: the run that made it may
// not have locked it yet.
void RemoveDeadPrivateStores(const std::string &base) {
    DIR *d = opendir(base.c_str());
    if (!d) return;
    const time_t now = time(nullptr);
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != std::strlen(PrivatePrefix) + 6 || name.rfind(PrivatePrefix, 0) != 0)
            continue;
        const std::string dir = base + "/" + name, store = dir + "/" + PageStoreFileName;
        struct stat ds, ss;
        if (lstat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode) || ds.st_uid != geteuid() ||
            lstat(store.c_str(), &ss) != 0 || !S_ISREG(ss.st_mode) || now - ss.st_mtime < 60)
            continue;
        if (VArrayRemoveLeftOver(store) == 0) rmdir(dir.c_str());
    }
    closedir(d);
}

// A directory of our own, mode 0700, under $XDG_RUNTIME_DIR, else $TMPDIR,
// else /tmp; the first that takes it. False with the last place tried and
// its reason.
bool MakePrivateDirectory(std::string &dir, int &error) {
    const char *bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char *base : bases) {
        if (base == nullptr || base[0] != '/') continue;
        std::string at = base;
        while (at.size() > 1 && at.back() == '/')
            at.pop_back();
        std::string tmpl = at + (at == "/" ? "" : "/") + PrivatePrefix + "XXXXXX";
        if (tmpl.size() > PATH_MAX - 20) continue;
        if (mkdtemp(tmpl.data()) != nullptr) {
            RemoveDeadPrivateStores(at);
            dir = tmpl;
            return true;
        }
        dir = base;
        error = errno;
    }
    return false;
}

} // namespace

void CreatePageStore() {
    int error = MakeStore(PageStoreFileName);
    std::string path = PageStoreFileName;
    if (error != 0 && AnotherPlaceHelps(error)) {
        std::string dir;
        if (!MakePrivateDirectory(dir, error)) CannotCreate(dir, error);
        path = dir + "/" + PageStoreFileName;
        error = MakeStore(path);
        if (error != 0) {
            rmdir(dir.c_str());
        } else {
            std::strcpy(PrivateDir, dir.c_str());
        }
    }
    if (error != 0) CannotCreate(path, error);
    const char *stored = VArrayFilePath(PageStore);
    if (std::strlen(stored) <= PATH_MAX) std::strcpy(CrashPath, stored);
    AddCrashCleanup(PageStoreCrashCleanup);
}

void DisposePageStore() {
    CrashPath[0] = '\0';
    VArrayDispose(PageStore, true);
    VArrayError();
    if (PrivateDir[0] != '\0') rmdir(PrivateDir);
    PrivateDir[0] = '\0';
}

const char *PageStorePath() {
    return PageStore ? VArrayFilePath(PageStore) : "";
}

bool PageStoreCreated() {
    return PageStore != nullptr;
}

void PageStoreCrashCleanup() {
    if (CrashPath[0] != '\0') unlink(CrashPath);
    if (PrivateDir[0] != '\0') rmdir(PrivateDir);
}

namespace {

// The own Unicode lines of slots 1 to 55 of side 0, one after another.
std::uint32_t PackUnicodeLines() {
    std::uint32_t n = 0;
    for (int k = 0; k < RecordLineCount; ++k) {
        const UnicodePageBuffer &u = UnicodePageBuffers[0];
        if (!u.own[k]) continue;
        const std::uint16_t len = u.len[k];
        UnicodeBytes[n++] = static_cast<std::uint8_t>(k);
        UnicodeBytes[n++] = static_cast<std::uint8_t>(len & 0xFF);
        UnicodeBytes[n++] = static_cast<std::uint8_t>(len >> 8);
        std::memcpy(UnicodeBytes + n, u.text[k], len);
        n += len;
    }
    return n;
}

// The lines as PackUnicodeLines left them, into entries 3 to 57 of the side;
// false when the bytes are not such lines.
bool UnpackUnicodeLines(int side, std::uint32_t bytes) {
    std::uint32_t at = 0;
    while (at < bytes) {
        if (bytes - at < 3) return false;
        const int entry = UnicodeBytes[at];
        const std::uint32_t len = UnicodeBytes[at + 1] | UnicodeBytes[at + 2] << 8;
        at += 3;
        if (entry >= RecordLineCount || len > MaxUnicodeLineBytes || bytes - at < len) return false;
        SetUnicodeSlot(side, entry + 3,
                       std::string_view(reinterpret_cast<const char *>(UnicodeBytes + at), len));
        at += len;
    }
    return true;
}

} // namespace

bool StorePage(std::uint16_t index) {
    if (index >= MaxPages) return false;
    VArrayPut(PageStore, index, 0, &PageSlot(0, 1));
    if (VArrayError() != VArrayOk) return false;
    // A new text is stored from its first page on: its records are taken afresh.
    if (index == 0) {
        NextUnicodeRecord = MaxPages;
        for (std::uint16_t k = 0; k < UnicodeEntriesUsed; ++k)
            UnicodeIndex[k] = {};
        UnicodeEntriesUsed = 0;
    }
    if (index >= UnicodeEntriesUsed) UnicodeEntriesUsed = static_cast<std::uint16_t>(index + 1);
    UnicodeEntry &e = UnicodeIndex[index];
    const std::uint32_t bytes = PackUnicodeLines();
    const std::uint32_t records = (bytes + RecordBytes - 1) / RecordBytes;
    e.bytes = 0;
    e.marks = UnicodePageBuffers[0].marks;
    // A page stored again keeps its records when they are enough.
    if (records > e.records) {
        if (NextUnicodeRecord + records > StoreRecords) return false;
        e.first = NextUnicodeRecord;
        e.records = records;
        NextUnicodeRecord += records;
    }
    if (bytes == 0) return true;
    std::memset(UnicodeBytes + bytes, 0, records * RecordBytes - bytes);
    for (std::uint32_t r = 0; r < records; ++r) {
        VArrayPut(PageStore, e.first + r, 0, UnicodeBytes + r * RecordBytes);
        if (VArrayError() != VArrayOk) return false;
    }
    e.bytes = bytes;
    return true;
}

PageQuestionMarks StoredQuestionMarks(std::uint16_t page) {
    if (page < 1 || page > MaxPages) return {};
    return UnicodeIndex[page - 1].marks;
}

bool FetchPage(std::int16_t page, int side, bool reportErrors) {
    ClearPageBuffer(side);
    if (page <= 0) return true;
    VArrayGet(PageStore, static_cast<std::uint32_t>(page - 1), 0, &PageSlot(side, 3));
    bool read = VArrayError() == VArrayOk && page <= MaxPages;
    if (read) {
        const UnicodeEntry &e = UnicodeIndex[page - 1];
        for (std::uint32_t r = 0; read && r * RecordBytes < e.bytes; ++r) {
            VArrayGet(PageStore, e.first + r, 0, UnicodeBytes + r * RecordBytes);
            read = VArrayError() == VArrayOk;
        }
        read = read && UnpackUnicodeLines(side, e.bytes);
        UnicodePageBuffers[side].marks = e.marks;
    }
    if (!read) {
        // The buffer may hold part of a record: give back a blank page.
        ClearPageBuffer(side);
        if (reportErrors) ErrorBox("Ошибка чтения из временного файла"_cp);
        return false;
    }
    PutHeadLine(static_cast<std::uint16_t>(page), side);
    return true;
}
