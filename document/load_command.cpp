#include "document/load_command.h"

#include <array>
#include <cstdint>

#include "base/cp866.h"
#include "base/strings.h"
#include "document/loader.h"
#include "session/messages.h"
#include "session/window_set.h"
#include "ui/dos/drives.h"
#include "ui/file_list.h"
#include "ui/keyboard.h"
#include "ui/text_output.h"

namespace {

// Extensions of files that are not texts; compared exactly as written.
const std::array<const char *, 40> BinaryExtensions = {
    "COM", "EXE", "OBJ", "TPU", "BIN", "TPL", "TPM", "STY", "OVL", "OVR",
    "$@$", "BAS", "WKS", "INI", "GIF", "PCX", "PIC", "TIF", "HLP", "DSK",
    "LIB", "PCL", "H!",  "SYS", "DAT", "ARJ", "ZIP", "ICE", "ARC", "LZH",
    "PAK", "TP",  "A01", "A02", "BMP", "WLD", "RES", "ICO", "PIF", "STM",
};

constexpr std::uint8_t PromptAttr = 0x70; // black on light grey
constexpr std::uint8_t LetterAttr = 0x30; // black on cyan
constexpr std::uint8_t ListFilter = 0x21; // read-only and archive: ordinary files
constexpr int LetterColumn = 27, LetterRow = 4;

// Asks for the drive in PromptWindow. Gives the drive letter, or 0 after Esc.
char AskDrive() {
    // The answers are taken afresh every time: drives come and go.
    std::array<bool, 256> answers{};
    answers[0x0D] = answers[0x1B] = true;
    const int drives = LogicalDriveCount();
    for (int i = 0; i < drives && i < 26; ++i)
        answers['A' + i] = true;
    const char current = CurrentDriveLetter();

    ShowWindowNoCursor(PromptWindow);
    WriteInWindow("Текущий диск "_cp + current + ":", 2, 10, PromptAttr);
    const std::uint8_t attrs[4] = {PromptAttr, LetterAttr, PromptAttr, PromptAttr};
    WriteColoured("С какого диска читать "_cp + '\x01' + current + '\x01', LetterRow, 5, attrs);
    NormalCursor();
    MoveCursor(LetterColumn, LetterRow);

    char answer;
    for (;;) {
        const char ch = ReadKeyChar();
        if (ch == 0) {
            // An extended key: its scan code follows and is no letter typed.
            ReadKeyChar();
            continue;
        }
        answer = UpperCaseChar(ch);
        if (answers[static_cast<std::uint8_t>(answer)]) break;
    }
    if (answer != 0x0D && answer != 0x1B)
        WriteInWindow(std::string(1, answer), LetterRow, LetterColumn, LetterAttr);
    PromptWindow = HideTopWindow();

    if (answer == 0x1B) return 0;
    return answer == 0x0D ? current : answer;
}

} // namespace

bool IsBinaryFile(const std::string &name) {
    const std::string ext = FileExtension(FileNameOnly(name));
    if (ext.empty()) return false;
    for (const char *binary : BinaryExtensions)
        if (ext == binary) return true;
    return false;
}

void LoadCommand(std::string name) {
    if (name.empty()) {
        char drive = AskDrive();
        if (drive != 0) {
            // With one diskette drive, A: and B: are both that drive, under
            // the letter it answers to now.
            if (FloppyDriveCount() == 1 && (drive == 'A' || drive == 'B'))
                drive = SingleFloppyLetter();
            const int result =
                ChooseFile(std::string(1, drive) + ":*.*", ListFilter, DirectoryWindow, name);
            if (result == FileListEmpty) {
                ErrorBox("Диск пуст"_cp);
                name.clear();
            } else if (result != FileListDone) {
                ErrorBox("Ошибка чтения с диска"_cp);
                name.clear();
            }
        }
    }
    if (!name.empty()) {
        if (IsBinaryFile(name)) {
            ErrorBox("Двоичные файлы не обрабатываются"_cp);
            return;
        }
        if (WindowIsShown(InfoWindow)) InfoWindow = HideTopWindow();
        LoadText(name);
    }
}
