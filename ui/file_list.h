// The directory pick list: a window of file names in columns, walked with
// the cursor keys, into subdirectories and back up, until a file is chosen
// or the user presses Esc.
#pragma once
#include <cstdint>
#include <string>

#include "ui/window.h"

#define PFBK_HAVE_FILE_LIST_OPTIONS 1

// Options: the attribute of the highlighted entry, and whether arrows on
// the frame tell that more entries lie above or below the visible ones.
extern std::uint8_t FileListHighlightAttr; // 0x0F unless set
extern bool FileListMoreIndicator;         // off unless set

constexpr int FileListColumnWidth = 15;

// Sets how many columns the list shows; gives the width they take.
int SetFileListColumns(int count);

// Result codes besides the DOS error codes of a failed directory read
// (see ui/dos_directory.h).
constexpr int FileListDone = 0;
constexpr int FileListEmpty = 2; // nothing to list; the way up does not count

// Lists the directory of mask ("C:*.*", "D:\TEXTS\*.TXT"; without a drive
// the current one) in window, which it shows and removes itself. Gives
// FileListDone with name holding the chosen file's full DOS name (drive,
// directories, name; a dot added when it has no extension), or empty after
// Esc; FileListEmpty when the directory holds nothing to list; otherwise
// the DOS error code of a directory that could not be read (name empty).
int ChooseFile(const std::string &mask, std::uint8_t attributeFilter, Window window,
               std::string &name);
