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
        VArrayCreate(PageStore, MaxPages, 1, sizeof(PageRecord), path, PageStoreBudget);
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

bool StorePage(std::uint16_t index) {
    VArrayPut(PageStore, index, 0, &PageSlot(0, 1));
    return VArrayError() == VArrayOk;
}

bool FetchPage(std::int16_t page, int side, bool reportErrors) {
    ClearPageBuffer(side);
    if (page <= 0) return true;
    VArrayGet(PageStore, static_cast<std::uint32_t>(page - 1), 0, &PageSlot(side, 3));
    if (VArrayError() != VArrayOk) {
        // The buffer may hold part of a record: give back a blank page.
        ClearPageBuffer(side);
        if (reportErrors) ErrorBox("Ошибка чтения из временного файла"_cp);
        return false;
    }
    PutHeadLine(static_cast<std::uint16_t>(page), side);
    return true;
}
