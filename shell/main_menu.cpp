#include "shell/main_menu.h"

#include "base/cp866.h"
#include "base/shown_argument.h"
#include "base/strings.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_counts.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/left_out.h"
#include "output/printer_port.h"
#include "session/messages.h"
#include "session/window_set.h"
#include "ui/keyboard.h"
#include "ui/text_output.h"

namespace {
constexpr int InfoColumn = 6;
constexpr int InfoFirstRow = 17;
constexpr int InfoInnerRight = 44;
constexpr std::uint8_t PanelAttr = 0x70;

constexpr int AboutColumn = 21;
constexpr int AboutWidth = 38;

constexpr int HelpRow = 25;

void Item(const std::string &text, int pos, std::int32_t command, const std::string &help) {
    AddMenuItem(text, pos, 2, command, help);
}

void OpenBox(int x, int y, const std::uint8_t colours[MenuColourCount]) {
    AddSubmenu(x, y, HelpRow, MenuOrientation::Vertical, "╔╚╗╝═║"_cp, colours, "");
    SetSubmenuEffects(false, true, false);
}

// One row of the information panel, label and value, blank to the inner
// right edge so that a shorter value never leaves a longer one's tail.
void InfoRow(int k, const std::string &value) {
    const int width = InfoInnerRight - InfoColumn + 1;
    const std::size_t room = static_cast<std::size_t>(width) - InfoLabel(k).size();
    WriteAt(PadRight(InfoLabel(k) + Cut(value, room), width), InfoFirstRow + k, InfoColumn,
            PanelAttr);
}
} // namespace

Menu MainMenu = nullptr;

const std::uint8_t BarColours[MenuColourCount] = {0x0E, 0x2E, 0x3F, 0x0F, 0x3E, 0x3F, 0x19, 0x78};
const std::uint8_t ListColours[MenuColourCount] = {0x3F, 0x2E, 0x3F, 0x0F, 0x3E, 0x3F, 0x38, 0x07};
const std::uint8_t PrintListColours[MenuColourCount] = {0x3F, 0x2E, 0x3F, 0x0F,
                                                        0x3E, 0x3F, 0x37, 0x07};

const std::string &InfoLabel(int k) {
    static const std::string labels[4] = {
        "Прочитан файл             "_cp, "Найдено страниц           "_cp,
        "Добавлено пустых страниц  "_cp, "Найдено тетрадей          "_cp};
    return labels[k];
}

const std::string &AboutLine(int k) {
    static const std::string lines[4] = {"Pamflex Printing", "Mini-book printing utility",
                                         "Version 1.1", "(C) Tobrin Works"};
    return lines[k];
}

Menu BuildMainMenu() {
    using namespace MenuCommand;
    Menu m = NewMenu({}, nullptr);
    AddSubmenu(1, 1, HelpRow, MenuOrientation::Horizontal, MenuNoFrame, BarColours, "");
    SetMenuWidth(80);

    Item(" PF "_cp, 3, About, " Информация о программе"_cp);

    Item(" Текст "_cp, 10, Text, " Операции с текстом: чтение, печать и т.д."_cp);
    OpenBox(10, 2, ListColours);
    Item(" Загрузить "_cp, 1, Load, " Чтение нового текста с диска"_cp);
    Item(" Печатать "_cp, 2, Print, " Печать текста на принтере"_cp);
    OpenBox(15, 5, PrintListColours);
    Item(" Печатать все "_cp, 1, PrintAll, " Печать целиком всего текста"_cp);
    Item(" Печатать часть "_cp, 2, PrintPart, " Печать части текста "_cp);
    Item(" Печать тетрадками "_cp, 3, PrintBooklets, " Печать текста разбитым на тетрадки"_cp);
    EndSubmenu();
    Item(" Просмотр "_cp, 3, View, " Просмотр текста по страницам"_cp);
    EndSubmenu();

    Item(" Режимы "_cp, 20, Modes, " Установка режимов работы"_cp);
    OpenBox(20, 2, ListColours);
    Item(" Установить режимы "_cp, 1, SetModes, " Установка режимов работы"_cp);
    Item(" Записать режимы "_cp, 2, SaveModes, " Сохранение текущих режимов на диске"_cp);
    Item(" Принтер "_cp, 3, ChoosePrinter, " Куда печатать: очередь CUPS, принтер или PDF-файл"_cp);
    EndSubmenu();

    Item(" Конец "_cp, 35, Exit, " Выход в DOS"_cp);
    EndSubmenu();

    MainMenu = m;
    return m;
}

void RefreshMenuState() {
    if (Document.NoTextLoaded) {
        DisableMenuItem(MainMenu, MenuCommand::View);
        DisableMenuItem(MainMenu, MenuCommand::Print);
        return;
    }
    ShowInfoPanel(Document.DocumentName);
    // An empty text has nothing to print or to look at.
    if (Document.PageCount == 0) {
        DisableMenuItem(MainMenu, MenuCommand::View);
        DisableMenuItem(MainMenu, MenuCommand::Print);
        return;
    }
    EnableMenuItem(MainMenu, MenuCommand::Print);
    // Without graphics the pages are shown in the terminal's own cells.
    EnableMenuItem(MainMenu, MenuCommand::View);
}

void ShowInfoPanel(const std::string &fileName) {
    ShowWindowNoCursor(InfoWindow);
    const std::uint16_t pages = Document.PageCount;
    InfoRow(0, FileNameOnly(fileName));
    InfoRow(1, NumberToText(pages));
    InfoRow(2, NumberToText(BlankPageCount(pages)));
    InfoRow(3, NumberToText(BookletCount(pages, BookletSizeOf(PrinterOptions()))));
    // Below the counts, the encoding a converted text came in and the lines
    // that were too long; blank for a CP866 text whose lines fit. After a
    // print that put '?' for what the text has, that instead.
    const int width = InfoInnerRight - InfoColumn + 1;
    const std::string leftOut = LeftOutPanelNote();
    const std::string notes = LoadNotes(!PrinterDestination().drawsUnicode);
    WriteAt(
        PadRight(Cut(leftOut.empty() ? notes : leftOut, static_cast<std::size_t>(width)), width),
        InfoFirstRow + 4, InfoColumn, PanelAttr);
    // Above them, where a print goes; after a print, where it went: the
    // file, or the queue and its jobs. A long path keeps its end, where the
    // file's name is.
    WriteAt(PadRight(WhereThePrintGoes(static_cast<std::size_t>(width)), width), InfoFirstRow - 1,
            InfoColumn, PanelAttr);
}

std::string WhereThePrintGoes(std::size_t width) {
    const bool printed = PrinterHasPrinted();
    const bool file = PrinterDestination().writesItsPath;
    const std::string label = !printed ? "Печать: "_cp
                              : file   ? "Напечатано в "_cp
                                       : "Напечатано: "_cp;
    std::string where = Utf8ToCp866(ShownArgument(PrinterDestinationShown()));
    const std::vector<int> &jobs = PrinterCommandJobs();
    // A print stopped half-way names the jobs it sent all the same.
    if (!jobs.empty()) {
        // Many (a raw queue's sides) as the first and the last.
        where +=
            (jobs.size() == 1 ? ", задание "_cp : ", задания "_cp) + NumberToText(jobs.front());
        if (jobs.size() > 1) where += (jobs.size() == 2 ? ", " : "-") + NumberToText(jobs.back());
    }
    const std::size_t room = width - label.size();
    if (where.size() > room) where = "..." + where.substr(where.size() - (room - 3));
    return label + where;
}

void ShowAboutBox() {
    ShowWindowNoCursor(AboutWindow);
    for (int k = 1; k <= 4; ++k)
        WriteAt(CenterText(AboutLine(k - 1), AboutWidth), 7 + 2 * k, AboutColumn, PanelAttr);
    // The whole keystroke closes the box: an extended key's scan code must
    // not reach the menu as a key of its own.
    if (ReadKeyChar() == 0) ReadKeyChar();
    if (TopWindow() == AboutWindow) AboutWindow = HideTopWindow();
}
