/*
 * Keeps a running total for each reason and turns the totals into Russian sentences.
 * CountSideLeftOut reads the marks held in the two page buffers, so it must run once for each
 * side, before those buffers are filled again. Totals grow until ClearLeftOut, and reading them
 * resets nothing.
 */
#include "output/left_out.h"

#include "base/cp866.h"
#include "document/page_buffer.h"
#include "output/destinations/destination.h"
#include "output/printer_port.h"

namespace {

// Indexed by the numeric value of LeftOutReason, so a new reason needs a larger array and a place
// in both summaries below.
unsigned long Counts[3] = {0, 0, 0};

// "знак" after 1, 21, 31 ...; "знака" after 2-4, 22-24 ...; else "знаков",
// as Russian counts.
int PluralForm(unsigned long n) {
    const unsigned long tens = n % 100, ones = n % 10;
    // The teens go first, since their last digit would mislead: 111 gives tens 11 and form 2,
    // while 21 passes on to form 0.
    if (tens >= 11 && tens <= 14) return 2;
    if (ones == 1) return 0;
    if (ones >= 2 && ones <= 4) return 1;
    return 2;
}

} // namespace

void ClearLeftOut() {
    for (unsigned long &c : Counts)
        c = 0;
}

void AddLeftOut(LeftOutReason why, unsigned long count) {
    Counts[static_cast<int>(why)] += count;
}

unsigned long LeftOutCount(LeftOutReason why) {
    return Counts[static_cast<int>(why)];
}

void CountSideLeftOut() {
    if (PrinterDestination().drawsUnicode) return; // it counts what it cannot draw itself
    for (const UnicodePageBuffer &side : UnicodePageBuffers) {
        AddLeftOut(LeftOutReason::NoCp866Place, side.marks.noPlace);
        AddLeftOut(LeftOutReason::ControlCode, side.marks.controls);
    }
}

std::string LeftOutNote(LeftOutReason why, unsigned long count) {
    if (count == 0) return std::string();
    const int form = PluralForm(count);
    std::string s = std::to_string(count);
    switch (why) {
    case LeftOutReason::NoCp866Place:
    case LeftOutReason::NoFont:
        s += form == 0 ? " знак напечатан" : form == 1 ? " знака напечатаны" : " знаков напечатаны";
        s += " как «?»";
        s += why == LeftOutReason::NoFont ? " (их нет ни в одном установленном шрифте)"
                                          : " (в CP866 для матричного принтера их нет)";
        break;
    case LeftOutReason::ControlCode:
        s += form == 0   ? " управляющий знак напечатан"
             : form == 1 ? " управляющих знака напечатаны"
                         : " управляющих знаков напечатаны";
        s += " как «?» (принтер выполнил бы их как команды)";
        break;
    }
    return s;
}

std::string LeftOutNotes() {
    std::string all;
    for (LeftOutReason why :
         {LeftOutReason::NoCp866Place, LeftOutReason::ControlCode, LeftOutReason::NoFont}) {
        const std::string note = LeftOutNote(why, LeftOutCount(why));
        // Skipping zero counts before the separator is added leaves no blank line and no newline
        // at the end.
        if (note.empty()) continue;
        if (!all.empty()) all += '\n';
        all += note;
    }
    return all;
}

std::string LeftOutPanelNote() {
    const unsigned long n = Counts[0] + Counts[1] + Counts[2];
    if (n == 0) return std::string();
    // After "вместо" the noun is genitive, so forms 1 and 2 share one ending: 21 знака, but 22
    // знаков and 25 знаков.
    const int form = PluralForm(n);
    return "Напечатано \"?\" вместо "_cp + std::to_string(n) +
           (form == 0 ? " знака"_cp : " знаков"_cp);
}
