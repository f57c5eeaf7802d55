#include "document/page_store.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "document/loaded_text.h"
#include "document/page_buffer.h"
#include "document/running_head.h"
#include "session/messages.h"
#include "ui/cp866.h"
#include "ui/dos/dos_names.h"
#include "ui/terminal/crash_cleanup.h"
#include "ui/varray.h"

namespace {

VArray PageStore = nullptr;
// The file's absolute path, kept apart for the crash cleanup, which may only
// read plain memory and call unlink.
char CrashPath[PATH_MAX + 1];

// The file's full name and why the system refused it, for the line under
// the fatal message.
[[noreturn]] void CannotCreate(int error) {
    FileFatalStop("Не могу создать временный файл"_cp, AbsolutePath(PageStoreFileName), error);
}

} // namespace

void CreatePageStore() {
    // A file left by a run that did not end normally; whatever its mode, it goes.
    struct stat st;
    if (lstat(PageStoreFileName, &st) == 0 && unlink(PageStoreFileName) != 0) CannotCreate(errno);

    VArrayError();
    errno = 0;
    VArrayCreate(PageStore, MaxPages, 1, sizeof(PageRecord), PageStoreFileName, PageStoreBudget);
    const int error = errno;
    if (VArrayError() != VArrayOk || !PageStore) CannotCreate(error != 0 ? error : EIO);

    const char *path = VArrayFilePath(PageStore);
    if (std::strlen(path) <= PATH_MAX) std::strcpy(CrashPath, path);
    AddCrashCleanup(PageStoreCrashCleanup);
}

void DisposePageStore() {
    CrashPath[0] = '\0';
    VArrayDispose(PageStore, true);
    VArrayError();
}

bool PageStoreCreated() {
    return PageStore != nullptr;
}

void PageStoreCrashCleanup() {
    if (CrashPath[0] != '\0') unlink(CrashPath);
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
