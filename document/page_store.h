// The temporary store of every page of the loaded text: 900 records of 5885
// bytes in a disk-backed array, in the file PAMFLEXP.$@$ of the working
// directory, and after them, in the same file, the lines of each page whose
// Unicode form is not their CP866 one (page_buffer.h), in as many records
// as they fill. Where that cannot be (no right to write there, another running
// pfbk's store in the way), the file is made in a private directory under
// $XDG_RUNTIME_DIR, $TMPDIR or /tmp. Created once at start-up, locked while
// the program runs, removed on every way out.
#pragma once
#include <cstdint>

#include "document/page_buffer.h"

constexpr const char *PageStoreFileName = "PAMFLEXP.$@$";
constexpr std::uint32_t PageStoreBudget = 1u << 20; // bytes of cache the store may keep

// Removes a left-over file that no running pfbk holds and creates the store;
// a failure ends the program through FatalStop("Не могу создать временный
// файл"), with the file and the reason in the program's words.
void CreatePageStore();
// Closes and deletes the store's file (and its private directory); errors
// are ignored.
void DisposePageStore();
bool PageStoreCreated();
// The absolute path of the store's file; empty when there is none.
const char *PageStorePath();

// Writes slots 1 to 55 of buffer side 0 as record index (page number - 1),
// in both forms, with the page's question marks. True when the store
// reported no error.
bool StorePage(std::uint16_t index);
// Clears the buffer side; for page >= 1 reads its record into slots 3 to 57
// (both forms, and the page's question marks) and puts the running head
// into its slot. False on a read error, which has been shown to the user
// when reportErrors is true.
bool FetchPage(std::int16_t page, int side, bool reportErrors);
// The question marks of a stored page (1 to 900), without fetching it.
PageQuestionMarks StoredQuestionMarks(std::uint16_t page);

// Async-signal-safe: deletes the store's file after a crash. Does nothing
// when no store exists.
void PageStoreCrashCleanup();
