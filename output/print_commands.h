// The print commands of the menu: the whole text, a range of pages, and
// booklets (40 pages each unless the print options say otherwise) each
// imposed on its own.
#pragma once
#include <cstdint>

#include "document/page_counts.h"

// A text of at least one page is loaded.
bool PrintingAvailable();

// " Печатать все ": PrintRun over the whole text.
void PrintAllCommand();
// " Печатать часть ": asks for the first and last page, then prints them.
void PrintPagesDialog();
// " Печать тетрадками ": asks for the first and last booklet, then prints them.
void PrintBookletsDialog();

// How big the booklets are, as the print options say (--booklet-pages=).
BookletSize BookletSizeInUse();
// The pages of booklet m (from 1) of the loaded text: 40 a booklet, the last
// one shorter, unless the print options say otherwise.
std::uint16_t BookletFirstPage(std::uint8_t m);
std::uint16_t BookletLastPage(std::uint8_t m);

// What a print command counts in: pages, or booklets.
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
