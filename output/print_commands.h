// The print commands of the menu: the whole text, a range of pages, and
// booklets of 40 pages each imposed on its own.
#pragma once
#include <cstdint>

// A text of at least one page is loaded.
bool PrintingAvailable();

// " Печатать все ": PrintRun over the whole text.
void PrintAllCommand();
// " Печатать часть ": asks for the first and last page, then prints them.
void PrintPagesDialog();
// " Печать тетрадками ": asks for the first and last booklet, then prints them.
void PrintBookletsDialog();

// The pages of booklet m (from 1): 40 a booklet, the last one shorter.
std::uint16_t BookletFirstPage(std::uint8_t m);
std::uint16_t BookletLastPage(std::uint8_t m);

// Prints booklets first to last, each as its own run, under "Печатается
// тетрадь N"; stops at a run that did not complete. True when all were printed.
bool PrintBooklets(std::uint8_t first, std::uint8_t last);
