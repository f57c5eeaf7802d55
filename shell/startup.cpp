#include "shell/startup.h"

#include "document/document_state.h"
#include "shell/command_line.h"
#include "shell/graphics_state.h"
#include "shell/messages.h"
#include "shell/window_set.h"
#include "ui/console.h"
#include "ui/backend.h"
#include "ui/cp866.h"
#include "ui/halt.h"
#include "ui/memory.h"
#include "ui/text_output.h"
#include "ui/window.h"

#if __has_include("shell/main_menu.h")
#include "shell/main_menu.h"
#include "ui/menu.h"
#define PFBK_HAVE_MENU 1
#endif
#if __has_include("settings/settings_dialog.h")
#include "settings/option_groups.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "ui/line_editor.h"
#define PFBK_HAVE_SETTINGS 1
#endif
#if __has_include("document/loader.h")
#include "document/loader.h"
#include "document/page_store.h"
#define PFBK_HAVE_DOCUMENT 1
#endif
#if __has_include("document/load_command.h")
#include "document/load_command.h"
#define PFBK_HAVE_LOAD_COMMAND 1
#endif
#if __has_include("output/print_commands.h")
#include "output/print_commands.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#define PFBK_HAVE_PRINT 1
#endif
#if __has_include("output/page_view.h")
#include "output/page_view.h"
#define PFBK_HAVE_PAGE_VIEW 1
#endif

#include <sys/stat.h>

namespace {
ExitProcType PreviousExitProc = nullptr;

bool SettingsFileExists() {
    struct stat st;
    return stat("PFBK.SET", &st) == 0;
}
} // namespace

void InitProgram() {
    ResetVideo();
#ifdef PFBK_HAVE_SETTINGS
    InitOptionGroups();
#endif
}

void StartUp(const CommandLine &cl) {
#ifdef PFBK_HAVE_SETTINGS
    EditTrimBlanks = false; // texts keep their leading and trailing blanks
#endif
    PreviousExitProc = ExitProc;
    ExitProc = ExitHandler;

    if (!BuildWindowSet()) FatalStop("Вся свободная память исчерпана"_cp);

#ifdef PFBK_HAVE_SETTINGS
    OptionTextAttr = 0x1F;
    OptionFieldAttr = 0x0F;
    EditControlAsLetters = false;
#endif
#ifdef PFBK_HAVE_FILE_LIST_OPTIONS
    FileListHighlightAttr = 0x0F;
    FileListMoreIndicator = false;
#endif

#ifdef PFBK_HAVE_DOCUMENT
    CreatePageStore();
#endif
#ifdef PFBK_HAVE_MENU
    BuildMainMenu();
#endif

#if defined(PFBK_HAVE_PAGE_VIEW)
    DetectGraphics(GraphicsDriver, GraphicsMode);
    if (GraphicsDriver == 3 || GraphicsDriver == 9) {
        GraphicsDriver = 3;
        GraphicsMode = 1;
        RegisterGraphicsDriverAndFonts();
        void *p = nullptr;
        if (!AllocChecked(p, 4096)) FatalStop("Вся свободная память исчерпана"_cp);
        ScreenSaveBuffer = static_cast<std::uint8_t *>(p);
    }
#endif
#ifdef PFBK_HAVE_MENU
    if (GraphicsDriver != 3) DisableMenuItem(MainMenu, 7);
#endif

    SetFillChar(0xB0);
    ShowWindowNoCursor(DesktopWindow);
#ifdef PFBK_HAVE_MENU
    ResetMenu(MainMenu);
    SelectMenuItem(MainMenu, 1);
    MenuKeepPulledDown = true;
#endif
    SetFillChar(' ');

#ifdef PFBK_HAVE_SETTINGS
    if (SettingsFileExists()) LoadSettings();
    else SetDefaultSettings();
#else
    (void)SettingsFileExists;
#endif

#ifdef PFBK_HAVE_MENU
    ShowAboutBox();
#endif
#ifdef PFBK_HAVE_DOCUMENT
    if (cl.hasFile) LoadText(cl.file);
#else
    (void)cl;
#endif
}

void RunMainLoop() {
#ifdef PFBK_HAVE_MENU
    std::uint8_t lastKey = 0;
    do {
        RefreshMenuState();
        long command = MenuChoice(MainMenu, lastKey);
        if (lastKey == 0x0D) {
            if (command > 4) EraseMenu(MainMenu);
            if (command >= 8 && command <= 10) EraseMenu(MainMenu);
            switch (command) {
            case 1: ShowAboutBox(); break;
            case 4: lastKey = 0x1B; break;
#ifdef PFBK_HAVE_LOAD_COMMAND
            case 5: LoadCommand(std::string()); break;
#endif
#ifdef PFBK_HAVE_PAGE_VIEW
            case 7: PageView(1); break;
#endif
#ifdef PFBK_HAVE_PRINT
            case 8: PrintRun(1, Document.PageCount); PrinterEndCommand(); break;
            case 9: PrintPagesDialog(); PrinterEndCommand(); break;
            case 10: PrintBookletsDialog(); PrinterEndCommand(); break;
#endif
#ifdef PFBK_HAVE_SETTINGS
            case 11: SettingsDialog(); break;
            case 12: SaveSettings(); break;
#endif
            default: break;
            }
        }
    } while (lastKey != 0x1B);
#endif
}

void ShutDown() {
    if (WindowIsShown(InfoWindow)) InfoWindow = HideTopWindow();
    DesktopWindow = HideTopWindow();
}

void ExitHandler() {
    ExitProc = PreviousExitProc;
#ifdef PFBK_HAVE_DOCUMENT
    // The store's file is only hidden from the program's own file list, so
    // there is no attribute to clear on the disk before it goes.
    if (PageStoreCreated()) DisposePageStore();
#endif
#ifdef PFBK_HAVE_PRINT
    PrinterClose();
#endif
    if (ExitCode != 0) {
        ClearWindow();
        EndScreen();
        ConsoleWriteLn("Internal error, call for Tobrin Works!");
    } else {
        EndScreen();
        ConsoleWriteLn("Thank you for using this program!");
    }
}
