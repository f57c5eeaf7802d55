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

// What a print command counts in: pages, or booklets of 40 pages each.
enum class PrintUnit : std::uint8_t { Pages, Booklets };
// How many of them the loaded text has.
std::uint16_t UnitCount(PrintUnit unit);
// Prints the pages first to last as one run, or the booklets first to last
// each as its own (1 <= first <= last <= UnitCount), the counts of what it
// leaves out (output/left_out.h) begun afresh. True when all were printed.
bool PrintUnits(PrintUnit unit, std::uint16_t first, std::uint16_t last);

// Prints booklets first to last, each as its own run, under "Печатается
// тетрадь N"; stops at a run that did not complete. True when all were printed.
bool PrintBooklets(std::uint8_t first, std::uint8_t last);
