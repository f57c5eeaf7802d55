// The temporary store of every page of the loaded text: 900 records of 5885
// bytes in a disk-backed array, in the file PAMFLEXP.$@$ of the working
// directory. Created once at start-up, removed on every way out.
#pragma once
#include <cstdint>

constexpr const char *PageStoreFileName = "PAMFLEXP.$@$";
constexpr std::uint32_t PageStoreBudget = 1u << 20; // bytes of cache the store may keep

// Removes a left-over file and creates the store; a failure ends the program
// through FatalStop("Не могу создать временный файл").
void CreatePageStore();
// Closes and deletes the store's file; errors are ignored.
void DisposePageStore();
bool PageStoreCreated();

// Writes slots 1 to 55 of buffer side 0 as record index (page number - 1).
// True when the store reported no error.
bool StorePage(std::uint16_t index);
// Clears the buffer side; for page >= 1 reads its record into slots 3 to 57
// and puts the running head into its slot. False on a read error, which has
// been shown to the user when reportErrors is true.
bool FetchPage(std::int16_t page, int side, bool reportErrors);

// Async-signal-safe: deletes the store's file after a crash. Does nothing
// when no store exists.
void PageStoreCrashCleanup();
