#include "base/dynamic_library.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

#include "base/shown_argument.h"

namespace {

static_assert(sizeof(void *) == sizeof(void (*)()), "dlsym's addresses are copied as they are");

bool Has(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

std::string Named(const char *file, const char *shown) {
    return std::string(shown) + " (" + file + ")";
}

// The loader says "OBJECT: what went wrong[: the system's reason]".
std::string Cause(const char *file, const std::string &error) {
    const std::size_t colon = error.find(": ");
    const std::string object = colon == std::string::npos ? std::string() : error.substr(0, colon);
    if (Has(error, "No such file or directory") && !object.empty() && object != file)
        return "нет библиотеки " + ShownArgument(object);
    if (Has(error, "Too many open files") || Has(error, "Error 24"))
        return "слишком много открытых файлов";
    if (Has(error, "map") || Has(error, "allocate") || Has(error, "memory"))
        return "не хватает памяти";
    return ShownArgument(error);
}

} // namespace

std::string DynamicLibraryReason(const char *file, const char *shown, const std::string &error) {
    if (Has(error, "No such file or directory") && error.compare(0, std::strlen(file), file) == 0)
        return "нет библиотеки " + Named(file, shown);
    return "библиотека " + Named(file, shown) + " не загружается: " + Cause(file, error);
}

namespace {

// The PDF renderer deflates its pages on a few threads, each of which may be
// the first to ask.
std::mutex Opening;
std::atomic<bool> OpenedAny{false};

// Opens the library with the flags added to the policy's; a library that
// did not open is tried again next time when retryWhenNotOpened is set.
bool Open(DynamicLibrary &lib, const DynamicSymbol *symbols, std::size_t count, int flags,
          bool retryWhenNotOpened) {
    if (lib.state != 0) return lib.state > 0;
    dlerror();
    void *handle = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL | flags);
    if (!handle) {
        const char *error = dlerror();
        lib.reason = DynamicLibraryReason(lib.file, lib.shown, error ? error : "");
        lib.state = retryWhenNotOpened ? 0 : -1;
        return false;
    }
    OpenedAny = true;
    lib.state = -1;
    for (std::size_t i = 0; i < count; ++i) {
        void *address = dlsym(handle, symbols[i].name);
        if (!address) {
            lib.reason = "библиотека " + Named(lib.file, lib.shown) +
                         " не загружается: в ней нет " + symbols[i].name;
            return false;
        }
        // A function pointer has the representation of a data pointer
        // (POSIX asks that of dlsym); copied, it needs no cast between them.
        std::memcpy(symbols[i].slot, &address, sizeof address);
    }
    lib.state = 1;
    return true;
}

} // namespace

bool DynamicLibraryLoad(DynamicLibrary &lib, const DynamicSymbol *symbols, std::size_t count) {
    const std::lock_guard<std::mutex> hold(Opening);
    return Open(lib, symbols, count, 0, false);
}

bool DynamicLibraryFindLoaded(DynamicLibrary &lib, const DynamicSymbol *symbols,
                              std::size_t count) {
    const std::lock_guard<std::mutex> hold(Opening);
    return Open(lib, symbols, count, RTLD_NOLOAD, true);
}

#if defined(__SANITIZE_ADDRESS__)
// What the libraries opened here keep of their own for the whole run, which
// the leak checker of a sanitized build would take for the program's leaks:
// fontconfig's configuration, read once when fonts are first looked for.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

bool DynamicLibraryOpenedAny() {
    return OpenedAny;
}
