#include "shell/startup.h"

#include <sys/stat.h>

#include "document/document_state.h"
#include "document/load_command.h"
#include "document/loader.h"
#include "document/page_store.h"
#include "output/page_view.h"
#include "output/print_commands.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#include "settings/option_groups.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "shell/command_line.h"
#include "shell/graphics_state.h"
#include "shell/main_menu.h"
#include "shell/messages.h"
#include "shell/window_set.h"
#include "ui/backend.h"
#include "ui/console.h"
#include "ui/cp866.h"
#include "ui/file_list.h"
#include "ui/graphics/presenter.h"
#include "ui/halt.h"
#include "ui/line_editor.h"
#include "ui/memory.h"
#include "ui/menu.h"
#include "ui/text_output.h"
#include "ui/window.h"

void (*MainLoopCommandHook)(long command) = nullptr;

namespace {
ExitProcType PreviousExitProc = nullptr;

bool SettingsFileExists() {
    struct stat st;
    return stat("PFBK.SET", &st) == 0;
}
} // namespace

void InitProgram() {
    ResetVideo();
    InitOptionGroups();
}

void StartUp(const CommandLine &cl) {
    EditTrimBlanks = false; // texts keep their leading and trailing blanks
    PreviousExitProc = ExitProc;
    ExitProc = ExitHandler;

    if (!BuildWindowSet()) FatalStop("Вся свободная память исчерпана"_cp);

    OptionTextAttr = 0x1F;
    OptionFieldAttr = 0x0F;
    EditCtrlAsLetters = false;
    FileListHighlightAttr = 0x0F;
    FileListMoreIndicator = false;

    CreatePageStore();
    BuildMainMenu();

    DetectGraphics(GraphicsDriver, GraphicsMode);
    if (GraphicsDriver == 3 || GraphicsDriver == 9) {
        GraphicsDriver = 3;
        GraphicsMode = 1;
        RegisterGraphicsDriverAndFonts();
        void *p = nullptr;
        if (!AllocChecked(p, 4096)) FatalStop("Вся свободная память исчерпана"_cp);
        ScreenSaveBuffer = static_cast<std::uint8_t *>(p);
    }
    if (GraphicsDriver != 3) DisableMenuItem(MainMenu, 7);

    SetFillChar(0xB0);
    ShowWindowNoCursor(DesktopWindow);
    ResetMenu(MainMenu);
    SelectMenuItem(MainMenu, 1);
    SetMenuKeepPulledDown(MainMenu, true);
    SetFillChar(' ');

    if (SettingsFileExists())
        LoadSettings();
    else
        SetDefaultSettings();

    ShowAboutBox();
    if (cl.hasFile) LoadText(cl.file);
}

void RunMainLoop() {
    char lastKey = 0;
    do {
        RefreshMenuState();
        long command = MenuChoice(MainMenu, lastKey);
        if (lastKey == 0x0D) {
            if (command > 4) EraseMenu(MainMenu);
            if (command >= 8 && command <= 10) EraseMenu(MainMenu);
            switch (command) {
            case 1:
                ShowAboutBox();
                break;
            case 4:
                lastKey = 0x1B;
                break;
            case 5:
                LoadCommand(std::string());
                break;
            case 7:
                PageView(1);
                break;
            case 8:
                PrintAllCommand();
                break;
            case 9:
                PrintPagesDialog();
                break;
            case 10:
                PrintBookletsDialog();
                break;
            case 11: {
                const std::uint8_t lines = Settings.LinesPerPage;
                SettingsDialog();
                // The pages were cut to the old length: the text is cut again from its file.
                if (Settings.LinesPerPage != lines && !Document.NoTextLoaded) ReloadText();
                break;
            }
            case 12:
                SaveSettings();
                break;
            default:
                break;
            }
            if (MainLoopCommandHook) MainLoopCommandHook(command);
        }
    } while (lastKey != 0x1B);
}

void ShutDown() {
    if (WindowIsShown(InfoWindow)) InfoWindow = HideTopWindow();
    DesktopWindow = HideTopWindow();
}

void ExitHandler() {
    ExitProc = PreviousExitProc;
    // The store's file is only hidden from the program's own file list, so
    // there is no attribute to clear on the disk before it goes.
    if (PageStoreCreated()) DisposePageStore();
    PrinterClose();
    if (ExitCode != 0) {
        ClearWindow();
        EndScreen();
        ConsoleWriteLn("Internal error, call for Tobrin Works!");
    } else {
        EndScreen();
        ConsoleWriteLn("Thank you for using this program!");
    }
}
