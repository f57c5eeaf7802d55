/*
 * Checks how a shared library is opened at run time: a table pairs symbol names with the addresses
 * of function pointers, and loading fills those pointers or leaves a Russian sentence in the
 * library's `reason`. The first test feeds loader messages straight to the wording function, while
 * the others open real libraries, so libm and libuchardet must be installed. The function pointers
 * are globals of this file and keep their values from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/dynamic_library.h"

namespace {

TEST(DynamicLibrary, ReasonInTheProgramsWords) {
    struct Case {
        const char *error;
        // The short "нет библиотеки" form needs both the requested file's name and "No such file
        // or directory"; the same name with "Too many open files" gets the longer form.
        const char *reason;
    } cases[] = {
        {"libcups.so.2: cannot open shared object file: No such file or directory",
         "нет библиотеки CUPS (libcups.so.2)"},
        // A dependency that is missing is not the library itself missing.
        {"libgnutls.so.30: cannot open shared object file: No such file or directory",
         "библиотека CUPS (libcups.so.2) не загружается: нет библиотеки libgnutls.so.30"},
        // Under ulimit -v the loader cannot map the library or a dependency.
        {"libzstd.so.1: failed to map segment from shared object",
         "библиотека CUPS (libcups.so.2) не загружается: не хватает памяти"},
        {"libcups.so.2: cannot open shared object file: Too many open files",
         "библиотека CUPS (libcups.so.2) не загружается: слишком много открытых файлов"},
        // Anything else in the loader's words, made safe to show.
        {"/x/libcups.so.2: undefined symbol: \x1b[2Jfoo",
         "библиотека CUPS (libcups.so.2) не загружается: /x/libcups.so.2: undefined symbol: "
         "\\x1B[2Jfoo"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DynamicLibraryReason("libcups.so.2", "CUPS", c.error), c.reason) << c.error;
}

double (*Cos)(double);
double (*Nothing)(double);

TEST(DynamicLibrary, TableFilledOnceOrTheReasonKept) {
    DynamicLibrary m{"libm.so.6", "libm", 0, {}};
    const DynamicSymbol table[] = {{"cos", &Cos}};
    // Has to be an ASSERT, since the next line calls through `Cos`, which is null until a load
    // fills it.
    ASSERT_TRUE(DynamicLibraryLoad(m, table)) << m.reason;
    EXPECT_EQ(Cos(0.0), 1.0);
    EXPECT_TRUE(DynamicLibraryLoad(m, table));

    DynamicLibrary missing{"libpfbk-none.so.9", "none", 0, {}};
    EXPECT_FALSE(DynamicLibraryLoad(missing, table));
    EXPECT_EQ(missing.reason, "нет библиотеки none (libpfbk-none.so.9)");

    // One symbol missing makes the whole library not to be had, for good.
    DynamicLibrary partial{"libm.so.6", "libm", 0, {}};
    const DynamicSymbol wider[] = {{"cos", &Cos}, {"pfbk_no_such_function", &Nothing}};
    EXPECT_FALSE(DynamicLibraryLoad(partial, wider));
    EXPECT_EQ(partial.reason, "библиотека libm (libm.so.6) не загружается: в ней нет "
                              "pfbk_no_such_function");
    // This table loads for `m` above, so the refusal comes from the failure remembered in
    // `partial`, not from the symbols asked for.
    EXPECT_FALSE(DynamicLibraryLoad(partial, table));
}

void *(*UdNew)();

TEST(DynamicLibrary, OneBroughtInByAnotherIsFoundOnlyOnceLoaded) {
    const DynamicSymbol table[] = {{"uchardet_new", &UdNew}};
    DynamicLibrary found{"libuchardet.so.0", "uchardet", 0, {}};
    // Holds only while nothing in the process has loaded libuchardet, so this check must come
    // before the load below.
    EXPECT_FALSE(DynamicLibraryFindLoaded(found, table));
    DynamicLibrary loaded{"libuchardet.so.0", "uchardet", 0, {}};
    ASSERT_TRUE(DynamicLibraryLoad(loaded, table)) << loaded.reason;
    // The same `found` object now succeeds: unlike a failed load, a failed find is not final.
    EXPECT_TRUE(DynamicLibraryFindLoaded(found, table));
}

} // namespace
