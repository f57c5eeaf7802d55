#include "shell/startup.h"

#include "base/cp866.h"
#include "base/halt.h"
#include "base/memory.h"
#include "document/load_command.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_store.h"
#include "output/destination_chooser.h"
#include "output/job/print_choices.h"
#include "output/left_out.h"
#include "output/page_view.h"
#include "output/print_commands.h"
#include "output/print_run.h"
#include "output/printer_port.h"
#include "session/graphics_state.h"
#include "session/messages.h"
#include "session/screen_operator.h"
#include "session/window_set.h"
#include "settings/option_groups.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "shell/batch_print.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "ui/backend.h"
#include "ui/console.h"
#include "ui/file_list.h"
#include "ui/graphics/presenter.h"
#include "ui/graphics/surface.h"
#include "ui/keys.h"
#include "ui/line_editor.h"
#include "ui/menu.h"
#include "ui/text_output.h"
#include "ui/window.h"

void (*MainLoopCommandHook)(long command) = nullptr;

namespace {
RunOptions StartedWith; // the run's options, as the command line gave them
RunOptions Effective;   // the same with the print choices
ExitProcType PreviousExitProc = nullptr;

bool OnScreen = true; // the run shows the screen; else it prints without one

void LoadFromMenu() {
    LoadCommand(std::string()); // the drive question and the file list
    ClearLeftOut();             // what the last print left out was another text's
    RefreshMenuState();
}

void ViewFromFirstPage() {
    PageView(1);
}

void SetModesCommand() {
    const std::uint8_t lines = Settings.LinesPerPage;
    SettingsDialog();
    // The pages were cut to the old length, or its lines wrapped beside the
    // old margin: the text is cut again from its file.
    if (LoadedForOtherSettings(lines)) {
        ReloadText();
        ClearLeftOut();
    }
}

void ChoosePrinterCommand() {
    ChooseDestination();
    RefreshMenuState();
}

// The modes and, in a file of their own, where and how to print.
void SaveModesCommand() {
    SaveSettings();
    SavePrintChoices();
}

// The options chosen from the screen count over the command line's: its
// words go through the command line's own reading, after its arguments.
void TakeChoicesOverTheCommandLine() {
    Effective = WithPrintChoices(StartedWith, true);
    PrinterOpenAtStartUp(Effective.printer, Effective.printing);
}

// What each menu command does, and how many open submenu levels under the
// bar are erased before it runs. The exit entry has no handler: it ends the
// loop as Esc on the bar does.
struct CommandEntry {
    std::int32_t command;
    int eraseLevels;
    void (*run)();
};

constexpr CommandEntry Commands[] = {
    {MenuCommand::About, 0, ShowAboutBox},
    {MenuCommand::Exit, 0, nullptr},
    {MenuCommand::Load, 1, LoadFromMenu},
    {MenuCommand::View, 1, ViewFromFirstPage},
    {MenuCommand::PrintAll, 2, PrintAllCommand},
    {MenuCommand::PrintPart, 2, PrintPagesDialog},
    {MenuCommand::PrintBooklets, 2, PrintBookletsDialog},
    {MenuCommand::SetModes, 1, SetModesCommand},
    {MenuCommand::SaveModes, 1, SaveModesCommand},
    {MenuCommand::ChoosePrinter, 1, ChoosePrinterCommand},
};

const CommandEntry *CommandFor(long command) {
    for (const CommandEntry &c : Commands)
        if (c.command == command) return &c;
    return nullptr;
}

// The menu, the graphics the Page View needs, and the desktop under them.
void StartScreen() {
    BuildMainMenu();

    DetectGraphics(GraphicsDriver, GraphicsMode);
    // The Page View runs on an EGA, or a VGA in the EGA's 640 x 350 mode.
    if (GraphicsDriver == EgaDriver || GraphicsDriver == VgaDriver) {
        GraphicsDriver = EgaDriver;
        GraphicsMode = EgaHiMode;
        RegisterGraphicsDriverAndFonts();
        // Allocated once for the run.
        void *p = ScreenSaveBuffer;
        if (!p && !AllocChecked(p, ScreenSaveBufferSize))
            FatalStop("Вся свободная память исчерпана"_cp);
        ScreenSaveBuffer = static_cast<std::uint8_t *>(p);
    }
    if (GraphicsDriver != EgaDriver) DisableMenuItem(MainMenu, MenuCommand::View);

    SetFillChar(0xB0);
    ShowWindowNoCursor(DesktopWindow);
    // A larger terminal shows the desktop's colour around the 80 x 25.
    Video.surroundAttr = DesktopAttr;
    ResetMenu(MainMenu);
    SelectMenuItem(MainMenu, MenuCommand::About);
    SetMenuKeepPulledDown(MainMenu, true);
    SetFillChar(' ');
}
} // namespace

RunOptions WithPrintChoices(const RunOptions &run, bool overCommandLine) {
    RunOptions with = run;
    // Each choice is read as the command line reads its option.
    for (const PrintChoiceField &f : PrintChoiceFields) {
        const std::string flag = std::string("--") + f.name + "=";
        const std::string word = PrintChoiceValue(PrintChoices, f.name);
        if (!word.empty() && (overCommandLine || !OptionGiven(run, flag)))
            TakeOptionArgument(with, flag + word);
    }
    if (!PrintChoices.printer.empty() && (overCommandLine || !OptionGiven(run, "--printer=")))
        with.printer = PrintChoices.printer;
    return with;
}

const RunOptions &RunWithPrintChoices() {
    return Effective;
}

void InitProgram() {
    ResetVideo();
    InitOptionGroups();
}

void StartUp(const RunOptions &run) {
    OnScreen = !run.printGiven;
    EditTrimBlanks = false; // texts keep their leading and trailing blanks
    PreviousExitProc = ExitProc;
    ExitProc = ExitHandler;

    if (!BuildWindowSet(OnScreen)) FatalStop("Вся свободная память исчерпана"_cp);

    if (OnScreen) {
        OptionTextAttr = 0x1F;
        OptionFieldAttr = 0x0F;
        EditCtrlAsLetters = false;
        FileListHighlightAttr = 0x0F;
        FileListMoreIndicator = false;
    }

    CreatePageStore();
    if (OnScreen) StartScreen();

    if (SettingsFileExists())
        LoadSettings();
    else
        SetDefaultSettings();
    // Where and how to print, as saved from the screen; the command line's
    // own options count over them.
    StartedWith = run;
    LoadPrintChoices();
    Effective = WithPrintChoices(run, false);
    PrintChoicesChangedHook = TakeChoicesOverTheCommandLine;

    if (!OnScreen) return; // the texts are printed one by one from here
    // What was chosen and saved replaces the default destination and options.
    if (!PrintChoices.printer.empty() || !PrintChoices.values.empty())
        PrinterOpenAtStartUp(Effective.printer, Effective.printing);
    ShowAboutBox();
    if (!run.texts.empty()) LoadText(run.texts.front());
}

void RunMainLoop() {
    const char enter = static_cast<char>(Key::CharOf(Key::Enter));
    const char esc = static_cast<char>(Key::CharOf(Key::Esc));
    char lastKey = 0;
    do {
        RefreshMenuState();
        long command = MenuChoice(MainMenu, lastKey);
        if (lastKey == enter) {
            if (const CommandEntry *c = CommandFor(command)) {
                for (int i = 0; i < c->eraseLevels; ++i)
                    EraseMenu(MainMenu);
                if (c->run)
                    c->run();
                else
                    lastKey = esc;
                // What the command had to say beside its result.
                ShowKeptNotes();
            }
            if (MainLoopCommandHook) MainLoopCommandHook(command);
        }
    } while (lastKey != esc);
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
    if (ExitCode != 0) PrinterStopCommand(); // a stuck command must not hold up the end
    PrinterClose();
    if (!OnScreen) {
        EndBatchReport(); // standard error carries the reports; no farewell
    } else if (ExitCode != 0) {
        ClearWindow();
        EndScreen();
        ConsoleWriteLn("Internal error, call for Tobrin Works!");
    } else {
        EndScreen();
        ConsoleWriteLn("Thank you for using this program!");
    }
}
