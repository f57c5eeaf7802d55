/*
 * Turns the program's arguments into a RunOptions value and at most one error message, and builds
 * the usage and help texts. One static table of options drives it: ParseCommandLine sorts each
 * argument into a file name or an option, and TakeOption finds the option's row, matches the value
 * against the row's words and calls the row's own function, which writes into the run. Checks that
 * involve two options or the file names wait until every argument has been read, since options may
 * stand in any order. An error is a piece of text passed back up, with empty meaning success, and
 * the first one found is kept.
 */
#include "shell/command_line.h"

#include <algorithm>

#include "base/shown_argument.h"
#include "base/strings.h"
#include "output/destinations/destination.h"
#include "output/job/printer_guard.h"

const char *const ProgramVersion = "1.1";

namespace {

// One word an option's value may be, and what it stands for.
struct OptionWord {
    // Compared byte for byte with the value given, which is lowered first in an anyCase row, so
    // the words of such a row must themselves be in lower case.
    const char *word;
    // An enum's value as an int, so that one table type serves every option; the row's take
    // function casts it back to its own enum.
    int value;
    bool listed = true; // named in the message; false for another spelling of a listed word
};

// One option: the parse, its message and its lines in --help all come from
// here. An option that takes no value is its flag alone ("--help"); one
// that takes a value ends in '=' and either names one of its words or, with
// no words, takes the value as it is written (a name, a number).
struct OptionRow {
    // The final '=' is what tells TakeOption to match by prefix and cut off a value. The same
    // spelling, '=' included, is what goes into run.given.
    const char *flag;
    std::vector<OptionWord> words;
    // Must end in a space, because the refused value is appended to it directly.
    const char *unknownWord = "";   // the message before a word not among them
    // A row whose message should read as a plain comma list, as --encoding= does, sets ", " here.
    const char *lastJoin = " или "; // before the last word the message lists
    // Folds the case of the value, not of the flag: --paper=A4 is taken, --PAPER=a4 is an unknown
    // option.
    bool anyCase = false;
    // Puts the option into the run: word is the value of the word given (0
    // without words), value the text after '='. An error in the program's
    // words, or empty.
    std::string (*take)(RunOptions &run, int word, const std::string &value);
    // Appended to the help text as it stands, so its last line must end in a newline. An empty
    // string keeps a row out of the help, as for --marks=.
    const char *help; // its lines in --help
};

// Gives success the type std::string. The take lambdas have their return type deduced, so each
// return in one of them must have the same type as its error messages.
std::string Taken() {
    return std::string();
}

// The words accepted by --preview= and listed in its error come from PreviewWays(), so a way added
// there is taken here too. The help lines of that row are written out by hand and have to be
// changed separately.
std::vector<OptionWord> PreviewWords() {
    std::vector<OptionWord> words;
    // Only the pointer to the word is kept, and the table lives until the program ends, so the
    // text behind it must live as long.
    for (const PreviewWayRec &w : PreviewWays())
        words.push_back({w.word, static_cast<int>(w.way)});
    return words;
}

// In the order of --help.
const std::vector<OptionRow> &Options() {
    // Built on the first call and shared afterwards, so references and pointers to its rows stay
    // valid. The lambdas capture nothing, as they must to become plain function pointers; whatever
    // they set goes through run. Order matters for the help but not for matching: the '=' in a
    // flag keeps "--print=" from being a prefix of "--printer=x".
    static const std::vector<OptionRow> rows = {
        {"--printer=",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &v) {
             // An empty name is refused because later an empty run.printer stands for the default
             // destination, and the two could not be told apart.
             run.printer = v;
             return v.empty() ? std::string("--printer= требует имени принтера или файла")
                              : Taken();
         },
         "  --printer=DEST     куда идёт поток принтера (по умолчанию /dev/lp0, а если\n"
         "                     его нет - очередь CUPS по умолчанию):\n"
         "                     устройство или файл; NAME.pdf - PDF-файл;\n"
         "                     '|COMMAND' - на вход команды, например\n"
         "                     '|lp -d DOTS -o raw' (DOTS - очередь raw);\n"
         "                     cups:QUEUE[/INSTANCE] - PDF в очередь CUPS (cups: -\n"
         "                     в очередь по умолчанию), cups:QUEUE:raw - сам поток\n"
         "                     ESC/P, задание на каждую сторону листа\n"},
        // WHAT is read by batch printing (ParseBatchWhat), which tells what is wrong with it.
        {"--print=",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &v) {
             run.print = v;
             // Kept apart from the text of WHAT, so that an empty --print= still counts as a print
             // without the screen. Several texts and "-" are then allowed on the command line, and
             // ParseBatchWhat is the one to refuse the empty WHAT.
             run.printGiven = true;
             return Taken();
         },
         "  --print=WHAT       печать без экрана и без вопросов, как если бы на\n"
         "                     каждый вопрос был ответ Enter:\n"
         "                       all            весь текст\n"
         "                       A-B или N      страницы с A по B, или одна страница\n"
         "                       booklets       все тетради (по 40 страниц или\n"
         "                                      по --booklet-pages)\n"
         "                       booklets:A-B   тетради с A по B\n"
         "                     Код выхода: 0 напечатано, 1 ошибка файла, режимов или\n"
         "                     временного файла, 2 неверная командная строка,\n"
         "                     3 принтер не готов.\n"},
        {"--encoding=",
         {{"auto", int(TextEncoding::Auto)},
          {"cp866", int(TextEncoding::Cp866)},
          {"ibm866", int(TextEncoding::Cp866), false},
          {"utf-8", int(TextEncoding::Utf8)},
          {"utf8", int(TextEncoding::Utf8), false},
          {"utf-16", int(TextEncoding::Utf16Le)},
          {"utf16", int(TextEncoding::Utf16Le), false},
          {"cp1251", int(TextEncoding::Cp1251)},
          {"windows-1251", int(TextEncoding::Cp1251), false},
          {"koi8-r", int(TextEncoding::Koi8r)},
          {"koi8r", int(TextEncoding::Koi8r), false}},
         "неизвестная кодировка ",
         ", ",
         true,
         [](RunOptions &run, int w, const std::string &) {
             // Another spelling carries the same value as the listed word: --encoding=UTF8 is
             // lowered to "utf8" and gives TextEncoding::Utf8, just as utf-8 does.
             run.load.encoding = TextEncoding(w);
             return Taken();
         },
         "  --encoding=NAME    кодировка текста: auto (по умолчанию: узнаётся сама),\n"
         "                     cp866, utf-8, utf-16, cp1251 или koi8-r\n"},
        {"--escp=",
         {{"plain", int(PrinterModel::Plain)},
          {"9pin", int(PrinterModel::NinePin)},
          {"24pin", int(PrinterModel::TwentyFourPin)}},
         "неизвестная модель принтера ",
         " или ",
         false,
         [](RunOptions &run, int w, const std::string &) {
             run.escp.model = PrinterModel(w);
             return Taken();
         },
         "  --escp=MODEL       для какого принтера поток: plain (как всегда),\n"
         "                     9pin или 24pin (сброс ESC @ и ESC 6 в начале печати;\n"
         "                     для 24pin интервал ESC 3 20 вместо ESC A 8)\n"},
        {"--escp-table=",
         {{"pc866", int(EscpTable::Pc866)}},
         "неизвестная кодовая таблица ",
         " или ",
         false,
         [](RunOptions &run, int w, const std::string &) {
             // Whether the chosen model can take a table is not asked here, because --escp= may
             // still follow; ParseCommandLine checks the pair at the end.
             run.escp.table = EscpTable(w);
             return Taken();
         },
         "  --escp-table=pc866 выбрать таблицу PC866 кодами ESC ( t и ESC t после сброса\n"
         "                     (только вместе с --escp=9pin или --escp=24pin)\n"},
        {"--duplex=",
         {{"short", int(DuplexMode::Short)},
          {"long", int(DuplexMode::Long)},
          {"none", int(DuplexMode::None)},
          {"manual", int(DuplexMode::Manual)}},
         "неверная печать сторон ",
         " или ",
         false,
         [](RunOptions &run, int w, const std::string &) {
             run.printing.duplex = DuplexMode(w);
             // The mode alone cannot tell an explicit --duplex=short from the default, which is
             // also short; this flag can.
             run.printing.duplexGiven = true;
             return Taken();
         },
         "  --duplex=SIDES     short - обе стороны листа с переворотом по короткому\n"
         "                     краю (по умолчанию), long - по длинному краю,\n"
         "                     none - одна сторона (PDF, cups:), manual - для\n"
         "                     принтера, который печатает одну сторону: сначала\n"
         "                     лицевые стороны всех листов, потом стопка\n"
         "                     переворачивается и печатаются обороты\n"},
        {"--paper=",
         {{"a4", int(PaperSize::A4)},
          {"a5", int(PaperSize::A5)},
          {"letter", int(PaperSize::Letter)},
          {"legal", int(PaperSize::Legal)}},
         "неизвестный формат бумаги ",
         " или ",
         true,
         [](RunOptions &run, int w, const std::string &) {
             run.printing.paper = PaperSize(w);
             // Marks the paper as chosen by the user, as distinct from one taken from the system's
             // settings.
             run.printing.paperGiven = true;
             return Taken();
         },
         "  --paper=NAME       бумага: a4, a5, letter или legal (по умолчанию - как в\n"
         "                     системе: PAPERSIZE или /etc/papersize)\n"},
        {"--cups-option=",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &o) {
             // The first '=' divides name from value, so "a=b=c" gives the name "a" and the value
             // "b=c". An empty value, as in "a=", is accepted; a missing '=' or an empty name is
             // not.
             const std::size_t eq = o.find('=');
             if (eq == std::string::npos || eq == 0)
                 return "--cups-option= требует NAME=VALUE: " + ShownArgument(o);
             // Repeats add up here, in the order given, whereas a repeated --paper= or --font=
             // replaces the earlier one.
             run.printing.cupsOptions.emplace_back(o.substr(0, eq), o.substr(eq + 1));
             return Taken();
         },
         "  --cups-option=NAME=VALUE  параметр задания CUPS, как lp -o (можно повторять)\n"},
        {"--font=",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &family) {
             if (family.empty()) return std::string("--font= требует имя семейства шрифтов");
             run.printing.fontFamily = family;
             return Taken();
         },
         "  --font=FAMILY      моноширинный шрифт PDF и задания cups: (семейство\n"
         "                     fontconfig; по умолчанию DejaVu Sans Mono)\n"},
        {"--booklet-pages=",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &v) {
             // BookletPagesFromText both judges the value and puts it into run.printing. The
             // limits named in the message are only text, so they must be kept in step with its
             // rule by hand.
             return BookletPagesFromText(v, run.printing)
                        ? Taken()
                        : "--booklet-pages= требует числа страниц, кратного 4, от 4 до 200, "
                          "или auto: " +
                              ShownArgument(v);
         },
         "  --booklet-pages=N  страниц в тетради для печати тетрадками: кратное 4 от 4\n"
         "                     до 200 (по умолчанию 40); auto - поровну, не больше 40\n"
         "                     в тетради и без пустых листов\n"},
        {"--creep=",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &v) {
             return CreepFromText(v, run.printing)
                        ? Taken()
                        : "--creep= требует толщины бумаги в мм, от 0 до 1: " + ShownArgument(v);
         },
         "  --creep=MM         толщина бумаги, например 0.1: страницы каждого листа\n"
         "                     сдвигаются к сгибу на MM за каждый лист снаружи (PDF,\n"
         "                     cups:; поток ESC/P не меняется)\n"},
        {"--marks",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &) {
             run.printing.marks = true;
             return Taken();
         },
         "  --marks            метки сгиба на концах сгиба, с --creep и метки обреза\n"
         "                     (PDF, cups:); --marks=no - без них\n"},
        // The print choices' form of it, which a saved "no" also takes.
        {"--marks=",
         {{"yes", 1}, {"no", 0}},
         "неверное значение меток ",
         " или ",
         true,
         [](RunOptions &run, int w, const std::string &) {
             // Writes the same field as --marks, so the later of the two on the line wins. They
             // are separate flags in run.given, however: after --marks=no, OptionGiven for
             // "--marks" is false, and a caller that wants to know about either must ask for both.
             run.printing.marks = w != 0;
             return Taken();
         },
         ""},
        {"--long-lines=",
         {{"wrap", int(LongLineRule::Wrap)}, {"cut", int(LongLineRule::Cut)}},
         "неверный способ для длинных строк ",
         " или ",
         false,
         [](RunOptions &run, int w, const std::string &) {
             run.load.longLines = LongLineRule(w);
             return Taken();
         },
         "  --long-lines=HOW   строки длиннее 100 знаков: wrap - переносить по словам\n"
         "                     (по умолчанию), cut - обрезать\n"},
        {"--strip-ansi",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &) {
             run.load.stripAnsi = true;
             return Taken();
         },
         "  --strip-ansi       убрать из текста цвета и другие команды терминала\n"
         "                     (ESC [ ...); без него они видны, а печатаются как \"?\"\n"},
        {"--preview=", PreviewWords(), "неизвестный способ просмотра ", " или ", false,
         [](RunOptions &run, int w, const std::string &) {
             run.preview = PreviewWay(w);
             return Taken();
         },
         "  --preview=HOW      просмотр страниц: auto (по умолчанию), kitty, sixel,\n"
         "                     window или text\n"},
        {"--list-printers",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &) {
             run.listPrinters = true;
             return Taken();
         },
         "  --list-printers    очереди CUPS: драйвер или raw, состояние, по умолчанию\n"},
        {"--help",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &) {
             // Only noted: the remaining arguments are still parsed, so a wrong option elsewhere
             // on the line sets an error even when help was asked for.
             run.help = true;
             return Taken();
         },
         "  --help             эта справка\n"},
        {"--version",
         {},
         "",
         "",
         false,
         [](RunOptions &run, int, const std::string &) {
             run.version = true;
             return Taken();
         },
         "  --version          версия программы\n"},
    };
    return rows;
}

// "неизвестная модель принтера x (plain, 9pin или 24pin)"
std::string UnknownWord(const OptionRow &row, const std::string &value) {
    std::vector<const char *> listed;
    // Unlisted spellings are dropped before joining, so that the last join falls before the last
    // word shown. For --encoding= the table ends in the unlisted "koi8r", while the message ends
    // in "koi8-r".
    for (const OptionWord &w : row.words)
        if (w.listed) listed.push_back(w.word);
    std::string list;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // With the four words of --duplex=, i = 1 and 2 add ", " and i = 3 adds lastJoin: "short,
        // long, none или manual". A single word gets no join at all.
        if (i > 0) list += i + 1 == listed.size() ? row.lastJoin : ", ";
        list += listed[i];
    }
    return row.unknownWord + ShownArgument(value) + " (" + list + ")";
}

// The flag must be spelled in full, with its '='. The result points into the static table and is
// null for a flag that has no row.
const OptionRow *RowOf(const std::string &flag) {
    for (const OptionRow &row : Options())
        if (flag == row.flag) return &row;
    return nullptr;
}

// The option argument a stands for, taken into run; an error, or empty.
std::string TakeOption(RunOptions &run, const std::string &a) {
    for (const OptionRow &row : Options()) {
        const std::string flag = row.flag;
        const bool takesValue = flag.back() == '=';
        // A flag with a value matches as a prefix, one without must be the whole argument. So
        // "--printer" without '=' and "--help=1" both match no row and end as unknown options.
        if (takesValue ? a.rfind(flag, 0) != 0 : a != flag) continue;
        // Recorded once however often the option is repeated, and before the value is checked, so
        // a flag whose value is refused counts as given too.
        if (std::find(run.given.begin(), run.given.end(), flag) == run.given.end())
            run.given.push_back(flag);
        const std::string value = takesValue ? a.substr(flag.size()) : std::string();
        if (row.words.empty()) return row.take(run, 0, value);
        // The lowered copy serves the comparison alone; the take function and the error message
        // get the value as it was typed.
        const std::string wanted = row.anyCase ? AsciiLowerCase(value) : value;
        for (const OptionWord &w : row.words)
            if (wanted == w.word) return row.take(run, w.value, value);
        return UnknownWord(row, value);
    }
    return "неизвестный ключ " + ShownArgument(a);
}

// A printer file is emptied when a print first writes to it: one that is a
// text to print or one of the program's own files would be destroyed.
bool PrinterIsAnInput(const RunOptions &run) {
    // Only a destination that writes to its own path can overwrite a file; other kinds pass
    // unchecked. An empty name, the default destination, is not examined either.
    if (run.printer.empty() || !ParseDestination(run.printer).record->writesItsPath) return false;
    // Each text's check asks the program's own files too.
    if (run.texts.empty()) return IsProtectedFile(run.printer, std::string());
    for (const LoadedText &t : run.texts)
        if (IsProtectedFile(run.printer, t.Path)) return true;
    return false;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string> &args) {
    CommandLine cl;
    RunOptions &run = cl.run;
    // Collected first and turned into texts after the loop, because how a name is read depends on
    // --print=, which may come after it.
    std::vector<std::string> names; // every argument that is not an option
    bool optionsEnded = false;      // after "--" every argument is a name
    for (const std::string &a : args) {
        // A lone "-" has size 1 and so counts as a name, as does an empty argument. Anything
        // longer that starts with '-' is an option, so "-x" is reported as unknown.
        const bool option = !optionsEnded && a.size() > 1 && a[0] == '-';
        if (!option) {
            names.push_back(a);
        } else if (a == "--") {
            // Only the first "--" is swallowed; a second one is already past the end of the
            // options and becomes a file name.
            optionsEnded = true;
        } else {
            // Parsing goes on after an error, so the later options still reach run, but the
            // message kept is that of the leftmost mistake.
            const std::string error = TakeOption(run, a);
            if (cl.error.empty()) cl.error = error;
        }
    }
    // The screen loads one text.
    if (cl.error.empty() && !run.printGiven && names.size() > 1)
        cl.error =
            "лишний файл " + ShownArgument(names[1]) + ": без --print загружается один текст";
    // Each text is named once, here: the loader and the guard take these
    // names. Without the screen, "-" is standard input (the screen's
    // standard input is its keyboard).
    // Without the screen nothing shows a text's DOS name.
    for (const std::string &f : names)
        run.texts.push_back(
            run.printGiven && f == "-"
                ? StandardInputText()
                : NamedText(f, run.printGiven ? DosForm::NotShown : DosForm::Shown));
    // The character table is chosen by a dot-matrix printer's own codes,
    // which the plain stream does not send: the models that take it are
    // those of --escp= that set the printer up.
    if (cl.error.empty() && run.escp.table != EscpTable::Panel &&
        run.escp.model == PrinterModel::Plain) {
        std::string models;
        // RowOf may be dereferenced unchecked because the table has a row with exactly this flag;
        // renaming the flag there means changing it here as well.
        const std::vector<OptionWord> &words = RowOf("--escp=")->words;
        // Builds the advice from the table: with plain skipped it reads "--escp=9pin или
        // --escp=24pin", and a model added to the row appears in it without a change here.
        for (const OptionWord &w : words)
            if (w.listed && PrinterModel(w.value) != PrinterModel::Plain)
                models += std::string(models.empty() ? "" : " или ") + "--escp=" + w.word;
        cl.error = "--escp-table= действует только для матричного принтера: задайте и " + models;
    }
    // Must come after run.texts is filled, since the printer's file is compared with each text's
    // path; any earlier, and a text named as the printer's file would pass.
    if (cl.error.empty() && PrinterIsAnInput(run))
        cl.error = "--printer= указывает на файл текста или на файл самой программы: " +
                   ShownArgument(run.printer);
    // The run is returned filled as far as it was read even when an error is set, so cl.error has
    // to be looked at before cl.run is used.
    return cl;
}

// Takes one option outside a whole command line, with the same words and messages, and adds its
// flag to run.given. The checks at the end of ParseCommandLine, such as a character table without
// a matrix model, are not made here.
std::string TakeOptionArgument(RunOptions &run, const std::string &argument) {
    return TakeOption(run, argument);
}

// Compares with the table's spelling, so an option that takes a value must be asked for with its
// '=': "--paper=" can be found, "--paper" cannot.
bool OptionGiven(const RunOptions &run, const std::string &flag) {
    return std::find(run.given.begin(), run.given.end(), flag) != run.given.end();
}

// Ends without a newline; both UsageText and the batch print's report add their own.
std::string UsageLine() {
    // Two lines, so that it fits a terminal of 80 columns.
    return "Использование: pfbk [--printer=DEST] [--print=WHAT] [КЛЮЧ]... [--] [FILE]...\n"
           "               pfbk --list-printers | --help | --version";
}

std::string UsageText() {
    std::string text =
        UsageLine() +
        "\n"
        "Печать текстов брошюрой на принтере Epson ESC/P.\n"
        "\n"
        "  FILE               текст, который загружается при запуске; с --print\n"
        "                     печатается каждый FILE по очереди, - стандартный ввод\n";
    // Each row brings its own line breaks, so the rows are simply run together in table order.
    for (const OptionRow &row : Options())
        text += row.help;
    return text + "\n"
                  "Ключи стоят где угодно, до или после FILE; после -- любое слово\n"
                  "считается именем файла (так задаётся файл, имя которого начинается с -).\n";
}
