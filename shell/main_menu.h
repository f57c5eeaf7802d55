// The main menu with its command ids, and the two information panels: the
// window that describes the loaded text and the About box.
#pragma once
#include <cstdint>
#include <string>

#include "ui/menu.h"

// Command ids of the menu entries; 2, 3 and 6 head submenus.
namespace MenuCommand {
constexpr std::int32_t About = 1, Text = 2, Modes = 3, Exit = 4, Load = 5, Print = 6, View = 7,
                       PrintAll = 8, PrintPart = 9, PrintBooklets = 10, SetModes = 11,
                       SaveModes = 12, ChoosePrinter = 13;
}

extern Menu MainMenu;

extern const std::uint8_t BarColours[MenuColourCount];
extern const std::uint8_t ListColours[MenuColourCount];
extern const std::uint8_t PrintListColours[MenuColourCount];

// The information panel's labels (CP866, 26 characters each) and the About
// box's lines (CP866), k from 0 to 3; made when first shown.
const std::string &InfoLabel(int k);
const std::string &AboutLine(int k);

// Builds the menu tree into MainMenu (and gives it back).
Menu BuildMainMenu();
// Enables the print and Page View entries as the document allows and
// redraws the information panel when a text is loaded.
void RefreshMenuState();
// fileName: DocumentName, a DOS path; only its name and extension are shown.
void ShowInfoPanel(const std::string &fileName);
// The panel's line of where a print goes, or where the last one went (CP866,
// at most width characters; a path shortened from its left).
std::string WhereThePrintGoes(std::size_t width);
// Shows the About box and waits for a key.
void ShowAboutBox();
