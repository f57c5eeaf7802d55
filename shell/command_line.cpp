#include "shell/command_line.h"

#include <sys/stat.h>

#include "settings/settings.h"
#include "ui/dos/dos_names.h"

const char *const ProgramVersion = "1.1";

namespace {

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A printer file is truncated when it is opened: one that is the text or the
// saved modes would destroy them. The text is found as the loader finds it.
bool PrinterIsAnInput(const CommandLine &cl) {
    if (cl.printer.empty() || cl.printer[0] == '|') return false;
    if (SameFile(cl.printer, SettingsFileName)) return true;
    if (!cl.hasFile) return false;
    const std::string host = HostPathOf(ShortPathName(cl.file));
    return SameFile(cl.printer, host.empty() ? cl.file : host);
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string> &args) {
    CommandLine cl;
    for (const std::string &a : args) {
        if (cl.hasFile) break; // further arguments are ignored
        if (a == "--help") {
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a.rfind("--printer=", 0) == 0) {
            cl.printer = a.substr(10);
            if (cl.printer.empty()) cl.error = "--printer= требует имени принтера или файла";
        } else if (a.rfind("--print=", 0) == 0) {
            cl.print = a.substr(8);
            cl.printGiven = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            if (cl.error.empty()) cl.error = "неизвестный ключ " + a;
        } else {
            cl.file = a;
            cl.hasFile = true;
        }
    }
    if (cl.error.empty() && PrinterIsAnInput(cl))
        cl.error = "--printer= указывает на файл текста или режимов: " + cl.printer;
    return cl;
}

std::string UsageLine() {
    return "Использование: pfbk [--printer=DEST] [--print=WHAT] [FILE]";
}

std::string UsageText() {
    return UsageLine() +
           "\n"
           "Печать текстов CP866 брошюрой на принтере Epson ESC/P.\n"
           "\n"
           "  FILE               текст, который загружается при запуске\n"
           "  --printer=DEST     куда идёт поток принтера (по умолчанию /dev/lp0):\n"
           "                     устройство или файл; NAME.pdf - PDF-файл;\n"
           "                     '|COMMAND' - на вход команды, например '|lp -o raw'\n"
           "  --print=WHAT       печать без экрана и без вопросов, как если бы на\n"
           "                     каждый вопрос был ответ Enter:\n"
           "                       all            весь текст\n"
           "                       A-B или N      страницы с A по B, или одна страница\n"
           "                       booklets       все тетради по 40 страниц\n"
           "                       booklets:A-B   тетради с A по B\n"
           "                     Код выхода: 0 напечатано, 1 ошибка файла, режимов или\n"
           "                     временного файла, 2 неверная командная строка,\n"
           "                     3 принтер не готов.\n"
           "  --help             эта справка\n"
           "  --version          версия программы\n"
           "\n"
           "Файл, имя которого начинается с --, задаётся как ./--имя.\n";
}
