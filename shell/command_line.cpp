#include "shell/command_line.h"

#include "base/shown_argument.h"
#include "output/destinations/destination.h"
#include "output/printer_guard.h"

const char *const ProgramVersion = "1.1";

namespace {

// A printer file is emptied when a print first writes to it: one that is a
// text to print or one of the program's own files would be destroyed.
bool PrinterIsAnInput(const CommandLine &cl) {
    const PrinterKind kind = ParseDestination(cl.printer).kind;
    if (kind != PrinterKind::Path && kind != PrinterKind::Pdf) return false;
    if (IsProtectedFile(cl.printer, std::string())) return true;
    for (const LoadedText &t : cl.texts)
        if (IsProtectedFile(cl.printer, t.Path)) return true;
    return false;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string> &args) {
    CommandLine cl;
    bool optionsEnded = false; // after "--" every argument is a name
    for (const std::string &a : args) {
        const bool option = !optionsEnded && a.size() > 1 && a[0] == '-';
        if (!option) {
            if (!cl.hasFile) {
                cl.file = a;
                cl.hasFile = true;
            }
            cl.files.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help") {
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a.rfind("--printer=", 0) == 0) {
            cl.printer = a.substr(10);
            cl.printerGiven = true;
            if (cl.printer.empty() && cl.error.empty())
                cl.error = "--printer= требует имени принтера или файла";
        } else if (a.rfind("--escp=", 0) == 0) {
            const std::string m = a.substr(7);
            if (m == "plain")
                cl.escp = PrinterModel::Plain;
            else if (m == "9pin")
                cl.escp = PrinterModel::NinePin;
            else if (m == "24pin")
                cl.escp = PrinterModel::TwentyFourPin;
            else if (cl.error.empty())
                cl.error =
                    "неизвестная модель принтера " + ShownArgument(m) + " (plain, 9pin или 24pin)";
        } else if (a.rfind("--duplex=", 0) == 0) {
            const std::string d = a.substr(9);
            if (d == "short")
                cl.printOptions.duplex = DuplexMode::Short;
            else if (d == "long")
                cl.printOptions.duplex = DuplexMode::Long;
            else if (d == "none")
                cl.printOptions.duplex = DuplexMode::None;
            else if (cl.error.empty())
                cl.error = "неверная печать сторон " + ShownArgument(d) + " (short, long или none)";
        } else if (a.rfind("--paper=", 0) == 0) {
            const std::string p = a.substr(8);
            if (p == "a4" || p == "A4")
                cl.printOptions.paper = PaperSize::A4;
            else if (p == "letter" || p == "Letter")
                cl.printOptions.paper = PaperSize::Letter;
            else if (cl.error.empty())
                cl.error = "неизвестный формат бумаги " + ShownArgument(p) + " (a4 или letter)";
            cl.printOptions.paperGiven = true;
        } else if (a.rfind("--escp-table=", 0) == 0) {
            const std::string t = a.substr(13);
            if (t == "pc866")
                cl.printOptions.table = EscpTable::Pc866;
            else if (cl.error.empty())
                cl.error = "неизвестная кодовая таблица " + ShownArgument(t) + " (pc866)";
        } else if (a.rfind("--cups-option=", 0) == 0) {
            const std::string o = a.substr(14);
            const std::size_t eq = o.find('=');
            if (eq != std::string::npos && eq > 0)
                cl.printOptions.cupsOptions.emplace_back(o.substr(0, eq), o.substr(eq + 1));
            else if (cl.error.empty())
                cl.error = "--cups-option= требует NAME=VALUE: " + ShownArgument(o);
        } else if (a.rfind("--long-lines=", 0) == 0) {
            const std::string l = a.substr(13);
            if (l == "wrap")
                cl.longLines = LongLineRule::Wrap;
            else if (l == "cut")
                cl.longLines = LongLineRule::Cut;
            else if (cl.error.empty())
                cl.error =
                    "неверный способ для длинных строк " + ShownArgument(l) + " (wrap или cut)";
        } else if (a.rfind("--preview=", 0) == 0) {
            const std::string v = a.substr(10);
            if (v == "auto")
                cl.preview = PreviewChoice::Auto;
            else if (v == "kitty")
                cl.preview = PreviewChoice::Kitty;
            else if (v == "sixel")
                cl.preview = PreviewChoice::Sixel;
            else if (v == "window")
                cl.preview = PreviewChoice::Window;
            else if (v == "text")
                cl.preview = PreviewChoice::Text;
            else if (cl.error.empty())
                cl.error = "неизвестный способ просмотра " + ShownArgument(v) +
                           " (auto, kitty, sixel, window или text)";
        } else if (a == "--list-printers") {
            cl.listPrinters = true;
        } else if (a.rfind("--print=", 0) == 0) {
            cl.print = a.substr(8);
            cl.printGiven = true;
        } else if (a.rfind("--encoding=", 0) == 0) {
            if (!ParseEncodingName(a.substr(11), cl.encoding) && cl.error.empty())
                cl.error = "неизвестная кодировка " + ShownArgument(a.substr(11)) +
                           " (auto, cp866, utf-8, utf-16, cp1251, koi8-r)";
        } else if (cl.error.empty()) {
            cl.error = "неизвестный ключ " + ShownArgument(a);
        }
    }
    // The screen loads one text.
    if (cl.error.empty() && !cl.printGiven && cl.files.size() > 1)
        cl.error =
            "лишний файл " + ShownArgument(cl.files[1]) + ": без --print загружается один текст";
    // Each text is named once, here: the loader and the guard take these
    // names. Without the screen, "-" is standard input (the screen's
    // standard input is its keyboard).
    for (const std::string &f : cl.files)
        cl.texts.push_back(cl.printGiven && f == "-" ? StandardInputText() : NamedText(f));
    if (cl.error.empty() && PrinterIsAnInput(cl))
        cl.error = "--printer= указывает на файл текста или на файл самой программы: " +
                   ShownArgument(cl.printer);
    return cl;
}

std::string UsageLine() {
    // Two lines, so that it fits a terminal of 80 columns.
    return "Использование: pfbk [--printer=DEST] [--print=WHAT] [КЛЮЧ]... [--] [FILE]...\n"
           "               pfbk --list-printers | --help | --version";
}

std::string UsageText() {
    return UsageLine() +
           "\n"
           "Печать текстов брошюрой на принтере Epson ESC/P.\n"
           "\n"
           "  FILE               текст, который загружается при запуске; с --print\n"
           "                     печатается каждый FILE по очереди, - стандартный ввод\n"
           "  --printer=DEST     куда идёт поток принтера (по умолчанию /dev/lp0, а если\n"
           "                     его нет - очередь CUPS по умолчанию):\n"
           "                     устройство или файл; NAME.pdf - PDF-файл;\n"
           "                     '|COMMAND' - на вход команды, например '|lp -o raw';\n"
           "                     cups:QUEUE[/INSTANCE] - PDF в очередь CUPS (cups: -\n"
           "                     в очередь по умолчанию), cups:QUEUE:raw - сам поток\n"
           "                     ESC/P, задание на каждую сторону листа\n"
           "  --print=WHAT       печать без экрана и без вопросов, как если бы на\n"
           "                     каждый вопрос был ответ Enter:\n"
           "                       all            весь текст\n"
           "                       A-B или N      страницы с A по B, или одна страница\n"
           "                       booklets       все тетради по 40 страниц\n"
           "                       booklets:A-B   тетради с A по B\n"
           "                     Код выхода: 0 напечатано, 1 ошибка файла, режимов или\n"
           "                     временного файла, 2 неверная командная строка,\n"
           "                     3 принтер не готов.\n"
           "  --encoding=NAME    кодировка текста: auto (по умолчанию: узнаётся сама),\n"
           "                     cp866, utf-8, utf-16, cp1251 или koi8-r\n"
           "  --escp=MODEL       для какого принтера поток: plain (как всегда),\n"
           "                     9pin или 24pin (сброс ESC @ и ESC 6 в начале печати;\n"
           "                     для 24pin интервал ESC 3 20 вместо ESC A 8)\n"
           "  --escp-table=pc866 выбрать таблицу PC866 кодами ESC ( t и ESC t после сброса\n"
           "  --duplex=SIDES     short - обе стороны листа с переворотом по короткому\n"
           "                     краю (по умолчанию), long - по длинному краю,\n"
           "                     none - одна сторона (PDF, cups:)\n"
           "  --paper=NAME       бумага: a4 или letter (по умолчанию - как в системе)\n"
           "  --cups-option=NAME=VALUE  параметр задания CUPS, как lp -o (можно повторять)\n"
           "  --long-lines=HOW   строки длиннее 100 знаков: wrap - переносить по словам\n"
           "                     (по умолчанию), cut - обрезать\n"
           "  --preview=HOW      просмотр страниц: auto (по умолчанию), kitty, sixel,\n"
           "                     window или text\n"
           "  --list-printers    очереди CUPS: драйвер или raw, состояние, по умолчанию\n"
           "  --help             эта справка\n"
           "  --version          версия программы\n"
           "\n"
           "Ключи стоят где угодно, до или после FILE; после -- любое слово\n"
           "считается именем файла (так задаётся файл, имя которого начинается с -).\n";
}
