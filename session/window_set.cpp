/*
 * Sets the frame, shadow and explode modes and creates the twelve shared windows with their places
 * and colours. The modes are switched between the CreateWindow calls, so moving a call past one of
 * them changes which mode is in force when that window is made. Each result is chained through ok:
 * after the first failure the remaining CreateWindow calls are skipped, while the mode calls still
 * run, and the caller gets false.
 */
#include "session/window_set.h"

#include "base/cp866.h"
#include "ui/file_list.h"

Window DesktopWindow, AboutWindow, ErrorWindow, NoteWindow, DirectoryWindow, InfoWindow,
    ModesWindow, PrintWindow, BookletWindow, PromptWindow, WaitWindow, ChooserWindow;

namespace {
// The flags given to CreateWindow are plain bools, so two of them in the wrong order would still
// compile.
constexpr bool Frame = true, NoFrame = false, Clear = true, NoKeep = false;
}

bool BuildWindowSet(bool seen) {
    bool ok = true;
    SetFrameChars("╔╚╗╝═║"_cp);
    SetShadow(false);
    SetExplode(false, 0, false);
    ok = ok && CreateWindow(DesktopWindow, 1, 1, 80, 25, NoFrame, Clear, NoKeep, DesktopAttr,
                            DesktopAttr, DesktopAttr, "");

    SetShadow(true);
    ok = ok && CreateWindow(AboutWindow, 20, 7, 59, 17, Frame, Clear, NoKeep, 0x70, 0x7F, 0x7F,
                            " About ");
    ok = ok && CreateWindow(ErrorWindow, 19, 10, 61, 15, Frame, Clear, NoKeep, 0x4E, 0x4E, 0x4E,
                            " ОШИБКА "_cp);
    // Where the error box stands, in the colours of the panels: a warning
    // the user is to read, which is no failure.
    ok = ok && CreateWindow(NoteWindow, 19, 10, 61, 15, Frame, Clear, NoKeep, 0x70, 0x7F, 0x7F,
                            " ВНИМАНИЕ "_cp);

    SetExplode(seen, 10, false);
    // The file list's width decides the box: two columns are added for the frame and the sum is
    // centred in 80. A list of 60 gives w = 62, x1 = 9 and a right edge of 70.
    int w = SetFileListColumns(4) + 2;
    int x1 = (80 - w) / 2;
    ok = ok && CreateWindow(DirectoryWindow, x1, 9, x1 + w - 1, 20, Frame, Clear, NoKeep, 0x17,
                            0x1F, 0x1F, " Каталог "_cp);
    ok = ok && CreateWindow(InfoWindow, 4, 15, 45, 22, Frame, Clear, NoKeep, 0x70, 0x7F, 0x7F,
                            " Информация "_cp);
    ok = ok && CreateWindow(ModesWindow, 6, 5, 76, 21, Frame, Clear, NoKeep, 0x1F, 0x1F, 0x1E,
                            " Режимы "_cp);
    ok =
        ok && CreateWindow(PrintWindow, 23, 12, 57, 16, Frame, Clear, NoKeep, 0x2F, 0x2F, 0x2F, "");
    ok = ok &&
         CreateWindow(BookletWindow, 26, 8, 54, 12, Frame, Clear, NoKeep, 0x2F, 0x2F, 0x2F, "");
    ok =
        ok && CreateWindow(PromptWindow, 21, 9, 58, 16, Frame, Clear, NoKeep, 0x70, 0x7F, 0x7F, "");
    ok = ok && CreateWindow(WaitWindow, 23, 12, 56, 17, Frame, Clear, NoKeep, 0x2F, 0x2F, 0xAF,
                            " Подождите "_cp);
    // The destination chooser, in the colours of the menu's lists.
    ok = ok && CreateWindow(ChooserWindow, 16, 5, 64, 20, Frame, Clear, NoKeep, 0x3F, 0x3F, 0x3F,
                            " Принтер "_cp);
    return ok;
}
